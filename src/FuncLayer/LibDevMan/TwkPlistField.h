// TwkPlistField: how a value of a disk-tool property list becomes a field of a
// storage record. Every builder of storage records reads through these.
//
// - Text: the value's text; a missing key (or a value that is not a string)
//   leaves the field absent, which is not the empty text.
// - Integer: the value as a signed integer of the field's width; missing gives 0.
// - Boolean: true for a true boolean or a non-zero number; missing gives false.
// - List: a missing list counts as empty.
// Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Plist.h"

class TwkPlistField {
 public:
  static std::optional<std::string> Text(const vc::PlistValue& dict, std::string_view key);
  static int64_t Int64(const vc::PlistValue& dict, std::string_view key);
  static int32_t Int32(const vc::PlistValue& dict, std::string_view key);
  static bool Bool(const vc::PlistValue& dict, std::string_view key);
  static const vc::PlistArray& List(const vc::PlistValue& dict, std::string_view key);
  // The key is present, whatever its value.
  static bool Has(const vc::PlistValue& dict, std::string_view key);
};
