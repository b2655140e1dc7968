// Property lists: a value type and a reader/writer over libplist.
//
// Reading follows the rules the disk tool's consumers rely on: a missing key
// reads as an absent text, 0, false or an empty list, never as an error.
// Malformed input gives std::nullopt, never a crash or an exception.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vc {

class PlistValue;
using PlistDict = std::map<std::string, PlistValue>;
using PlistArray = std::vector<PlistValue>;

struct PlistData {
  std::string bytes;
  bool operator==(const PlistData&) const = default;
};
struct PlistDate {
  double secondsSince2001 = 0;  // the property-list epoch, 2001-01-01 UTC
  bool operator==(const PlistDate&) const = default;
};

// Value semantics: a copy never shares mutable state with its source (the
// containers are shared copy-on-write internally).
class PlistValue {
 public:
  enum class Type { None, Dict, Array, String, Integer, Real, Boolean, Data, Date };

  PlistValue() = default;
  PlistValue(PlistDict d);
  PlistValue(PlistArray a);
  PlistValue(std::string s);
  PlistValue(const char* s);
  PlistValue(int64_t i);
  PlistValue(int i) : PlistValue(static_cast<int64_t>(i)) {}
  PlistValue(uint64_t i) : PlistValue(static_cast<int64_t>(i)) {}
  PlistValue(double r);
  PlistValue(bool b);
  PlistValue(PlistData d);
  PlistValue(PlistDate d);

  Type type() const;
  bool isNone() const { return type() == Type::None; }
  bool isDict() const { return type() == Type::Dict; }
  bool isArray() const { return type() == Type::Array; }
  bool isString() const { return type() == Type::String; }

  // Typed views of this value; a value of another type gives the empty form.
  const PlistDict& dict() const;    // empty dictionary unless Dict
  const PlistArray& array() const;  // empty array unless Array
  std::optional<std::string> string() const;
  int64_t integer() const;          // Integer, or Real truncated, or Boolean as 0/1; else 0
  double real() const;              // Real or Integer; else 0
  bool boolean() const;             // Boolean, or Integer != 0; else false

  // Dictionary lookups; a missing key or a non-dictionary gives the empty form.
  const PlistValue* find(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }
  std::optional<std::string> string(std::string_view key) const;
  int64_t integer(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const PlistArray& array(std::string_view key) const;
  const PlistDict& dict(std::string_view key) const;

  // Mutation helpers for building values.
  PlistDict& mutableDict();    // turns None into an empty Dict
  PlistArray& mutableArray();  // turns None into an empty Array
  void set(const std::string& key, PlistValue v) { mutableDict()[key] = std::move(v); }
  void append(PlistValue v) { mutableArray().push_back(std::move(v)); }

  bool operator==(const PlistValue& o) const;

 private:
  std::variant<std::monostate, std::shared_ptr<PlistDict>, std::shared_ptr<PlistArray>, std::string,
               int64_t, double, bool, PlistData, PlistDate>
      v_;
};

namespace Plist {
// XML or binary, detected from the bytes.
std::optional<PlistValue> parse(std::string_view bytes);
std::optional<PlistValue> parseFile(const std::string& path);
std::string toXml(const PlistValue& value);
std::string toBinary(const PlistValue& value);
// Writes atomically (temporary file, then rename). False on any failure.
bool writeXmlFile(const std::string& path, const PlistValue& value);
}  // namespace Plist

}  // namespace vc
