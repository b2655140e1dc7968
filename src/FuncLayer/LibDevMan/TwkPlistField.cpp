/*
 * Forwards each read to the property-list value, adding only a narrowing for 32-bit fields and a
 * separate test for real numbers.
 */
#include "FuncLayer/LibDevMan/TwkPlistField.h"

std::optional<std::string> TwkPlistField::Text(const vc::PlistValue& dict, std::string_view key) {
  return dict.string(key);
}

int64_t TwkPlistField::Int64(const vc::PlistValue& dict, std::string_view key) { return dict.integer(key); }

int32_t TwkPlistField::Int32(const vc::PlistValue& dict, std::string_view key) {
  // Keeps the low 32 bits, so 4294967297 becomes 1.
  return static_cast<int32_t>(dict.integer(key));
}

bool TwkPlistField::Bool(const vc::PlistValue& dict, std::string_view key) {
  const vc::PlistValue* value = dict.find(key);
  if (!value) return false;
  // Real numbers are tested here and not by boolean(): 0.5 is true, 0.0 is false.
  if (value->type() == vc::PlistValue::Type::Real) return value->real() != 0.0;
  return value->boolean();
}

const vc::PlistArray& TwkPlistField::List(const vc::PlistValue& dict, std::string_view key) {
  return dict.array(key);
}

bool TwkPlistField::Has(const vc::PlistValue& dict, std::string_view key) { return dict.has(key); }
