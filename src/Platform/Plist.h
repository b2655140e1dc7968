// Property lists: a value type and a reader/writer over libplist.
//
// Reading follows the rules the disk tool's consumers rely on: a missing key
// reads as an absent text, 0, false or an empty list, never as an error.
// Malformed input gives std::nullopt, never a crash or an exception.
//
// Threads: a PlistValue is a plain value; distinct values (copies included)
// may be used on different threads at once. The Plist functions keep no state.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/CowPtr.h"

namespace vc {

class PlistValue;
using PlistDict = std::map<std::string, PlistValue, std::less<>>;  // std::less<>: lookups by string_view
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
// containers are shared copy-on-write internally, see CowPtr). A moved-from
// value reads as an empty container of its type.
class PlistValue {
 public:
  enum class Type { None, Dict, Array, String, Integer, Real, Boolean, Data, Date };

  PlistValue() = default;
  PlistValue(PlistDict d);
  PlistValue(PlistArray a);
  PlistValue(std::string s);
  PlistValue(const char* s);
  PlistValue(int64_t i);
  // Any other integer type; unsigned values above INT64_MAX keep their bit pattern.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  PlistValue(T i) : PlistValue(static_cast<int64_t>(i)) {}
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
  int64_t integer() const;          // Integer, or Real truncated (clamped), or Boolean as 0/1; else 0
  double real() const;              // Real or Integer; else 0
  bool boolean() const;             // Boolean, or a number (Integer, Real) != 0; else false
  std::optional<PlistData> data() const;
  std::optional<PlistDate> date() const;

  // Dictionary lookups; a missing key or a non-dictionary gives the empty form.
  const PlistValue* find(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }
  std::optional<std::string> string(std::string_view key) const;
  int64_t integer(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const PlistArray& array(std::string_view key) const;
  const PlistDict& dict(std::string_view key) const;

  // Mutation helpers for building values.
  // A value of another type becomes an empty container first. The container
  // is unshared before it is handed out, so other copies never change.
  PlistDict& mutableDict();
  PlistArray& mutableArray();
  void set(const std::string& key, PlistValue v) { mutableDict()[key] = std::move(v); }
  void append(PlistValue v) { mutableArray().push_back(std::move(v)); }

  bool operator==(const PlistValue& o) const;

 private:
  std::variant<std::monostate, CowPtr<PlistDict>, CowPtr<PlistArray>, std::string, int64_t, double, bool,
               PlistData, PlistDate>
      v_;
};

namespace Plist {
// Containers nested deeper than this are refused, read or written.
inline constexpr int kMaxDepth = 256;

// XML or binary ("bplist00"), detected from the bytes. Integers are signed
// 64-bit: XML "-5" reads as -5, values above INT64_MAX read as their bit
// pattern. A binary UID reads as the dictionary {"CF$UID": n}, as it does in
// XML. Dates keep whole seconds in XML and microseconds in binary (the
// library's precision; a binary date less than a second before the epoch
// reads as its mirror after it). A text ends at its first NUL byte.
std::optional<PlistValue> parse(std::string_view bytes);
std::optional<PlistValue> parseFile(const std::string& path);
// Empty when the value is None or holds None anywhere, holds a text or key
// that is not UTF-8 or a date outside the library's range (1933 to 2069), or
// is nested deeper than kMaxDepth.
std::string toXml(const PlistValue& value);
std::string toBinary(const PlistValue& value);
// Writes atomically (temporary file, then rename). False on any failure.
bool writeXmlFile(const std::string& path, const PlistValue& value);
}  // namespace Plist

}  // namespace vc
