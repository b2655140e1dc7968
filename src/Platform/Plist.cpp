/*
 * Converts between property-list bytes and PlistValue, with libplist doing the encoding and
 * decoding. Reading lets PlistGuard check the bytes before the library sees them, then copies the
 * library's tree recursively into values. Writing builds a library tree from the value first and
 * serializes that. Either direction is all or nothing: one node that cannot be converted makes the
 * whole result nullopt or an empty string.
 */
#include "Platform/Plist.h"

#include <locale.h>
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/AtomicFile.h"
#include "Platform/PlistGuard.h"

namespace vc {

namespace {

// plist_free releases a node with everything below it, so a Node owns a whole subtree. A child
// handed to a parent must be released from its own Node, or it would be freed twice.
struct NodeFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeFree>;

// A binary list may make the library copy shared objects; allow the tree to
// outweigh its bytes by this factor (plus a floor for small inputs).
constexpr uint64_t kExpansion = 16;
// A 1,000-byte binary list may weigh up to 1,048,576 + 16 * 1,000 = 1,064,576.
constexpr uint64_t kWeightFloor = uint64_t{1} << 20;

// The library reads <real> with atof, which follows the thread's LC_NUMERIC,
// and a Qt application takes that from the user's environment: under a German
// one "0.75" would read as 0. Reading and writing happen in the C locale.
class CNumericScope {
 public:
  // uselocale changes the calling thread only and returns the locale it replaces. If the C locale
  // could not be created, nothing is switched and the destructor has nothing to restore.
  CNumericScope() : previous_(c() ? ::uselocale(c()) : locale_t{}) {}
  ~CNumericScope() {
    if (previous_) ::uselocale(previous_);
  }
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
  static locale_t c() {
    static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", locale_t{});  // kept for the process
    return loc;
  }
  locale_t previous_;
};

bool isBinary(std::string_view bytes) { return bytes.substr(0, 8) == "bplist00"; }

bool safeForLibrary(std::string_view bytes) {
  // The library takes the length as a uint32_t, so a larger size would be cut short by the casts
  // in parse().
  if (bytes.empty() || bytes.size() >= std::numeric_limits<uint32_t>::max()) return false;
  if (!isBinary(bytes)) return PlistGuard::xmlWithinDepth(bytes, Plist::kMaxDepth);
  return PlistGuard::binaryIsSound(bytes, Plist::kMaxDepth, kWeightFloor + kExpansion * bytes.size());
}

// ---- library tree -> PlistValue (one pass) ---------------------------------

std::optional<PlistValue> fromNode(plist_t node, int depth);

std::optional<PlistValue> fromDict(plist_t node, int depth) {
  PlistDict dict;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(node, &it);
  bool ok = it != nullptr;
  while (ok) {
    // The key is allocated for us and freed in each round; the item still belongs to the tree and
    // must not be freed.
    char* key = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, it, &key, &item);
    // A null item marks the end of the dictionary. `ok` is still true here, which tells a normal
    // end from a failed child.
    if (!item) {
      std::free(key);
      break;
    }
    auto value = key ? fromNode(item, depth + 1) : std::nullopt;
    // Should a key come up twice, the later value wins.
    if (value) dict.insert_or_assign(std::string(key), std::move(*value));
    ok = value.has_value();
    std::free(key);
  }
  std::free(it);
  if (!ok) return std::nullopt;
  return PlistValue(std::move(dict));
}

std::optional<PlistValue> fromArray(plist_t node, int depth) {
  PlistArray array;
  array.reserve(plist_array_get_size(node));
  plist_array_iter it = nullptr;
  plist_array_new_iter(node, &it);
  bool ok = it != nullptr;
  while (ok) {
    plist_t item = nullptr;
    plist_array_next_item(node, it, &item);
    if (!item) break;
    auto value = fromNode(item, depth + 1);
    if (value) array.push_back(std::move(*value));
    ok = value.has_value();
  }
  std::free(it);
  if (!ok) return std::nullopt;
  return PlistValue(std::move(array));
}

PlistValue fromString(plist_t node) {
  uint64_t length = 0;
  const char* p = plist_get_string_ptr(node, &length);
  if (!p) return PlistValue(std::string());
  return PlistValue(std::string(p, ::strnlen(p, length)));
}

PlistValue fromData(plist_t node) {
  uint64_t length = 0;
  const char* p = plist_get_data_ptr(node, &length);
  // Data may hold NUL bytes, so the full length is used here, unlike in fromString().
  return PlistValue(PlistData{p ? std::string(p, length) : std::string()});
}

// The library gives the fraction without its sign, so a date in the second
// before the epoch (-1 < t < 0) reads as its mirror image after it.
PlistValue fromDate(plist_t node) {
  int32_t sec = 0, usec = 0;
  plist_get_date_val(node, &sec, &usec);
  // A stored date beyond 32-bit seconds comes back as INT32_MIN, whose int negation overflows.
  double fraction = std::abs(static_cast<int64_t>(usec)) / 1e6;
  // The fraction has to point away from zero: -2.25 arrives as -2 and 250000, and subtracting
  // gives -2.25 where adding would give -1.75.
  return PlistValue(PlistDate{sec < 0 ? sec - fraction : sec + fraction});
}

PlistValue fromUid(plist_t node) {
  uint64_t uid = 0;
  plist_get_uid_val(node, &uid);
  return PlistValue(PlistDict{{"CF$UID", PlistValue(uid)}});
}

PlistValue fromScalar(plist_t node, plist_type type) {
  switch (type) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return PlistValue(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return PlistValue(static_cast<int64_t>(u));  // the library keeps negatives as their bit pattern
    }
    case PLIST_REAL: {
      double r = 0;
      plist_get_real_val(node, &r);
      return PlistValue(r);
    }
    case PLIST_STRING: return fromString(node);
    case PLIST_DATA: return fromData(node);
    case PLIST_DATE: return fromDate(node);
    case PLIST_UID: return fromUid(node);
    // Any other node type becomes None, which fromNode() turns into a failure of the whole list.
    default: return PlistValue();
  }
}

std::optional<PlistValue> fromNode(plist_t node, int depth) {
  plist_type type = plist_get_node_type(node);
  if (type == PLIST_DICT || type == PLIST_ARRAY) {
    // The root has depth 0, so containers at depths 0 to 255 pass and a scalar may still sit at
    // depth 256. This also bounds the recursion through fromDict() and fromArray().
    if (depth >= Plist::kMaxDepth) return std::nullopt;
    return type == PLIST_DICT ? fromDict(node, depth) : fromArray(node, depth);
  }
  PlistValue v = fromScalar(node, type);
  if (v.isNone()) return std::nullopt;
  return v;
}

// ---- PlistValue -> library tree --------------------------------------------

// The library turns non-ASCII text into UTF-16 for binary lists and loses
// whatever is not UTF-8, so such text is refused rather than written wrong.
bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<uint8_t>(s[i]);
    // The lead byte tells how many continuation bytes follow; -1 stands for a byte that cannot
    // start a character.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // Also refuses a sequence cut off by the end of the text, so the loop below stays in range.
    if (extra < 0 || s.size() - i <= static_cast<size_t>(extra)) return false;
    // Keeps the payload bits of the lead byte. For E2 82 AC, `extra` is 2 and the mask 0x0F, so cp
    // goes 0x2, 0x82, 0x20AC.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below the 0x80 a two-byte form must reach),
    // values past the Unicode range and surrogates.
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += 1 + extra;
  }
  return true;
}

Node toString(const std::string& s) {
  if (!validUtf8(s)) return nullptr;
  return Node(plist_new_string(s.c_str()));
}

Node toNode(const PlistValue& v, int depth);

// On an early return the Nodes free what was built so far. The key is checked before release()
// because from then on the dictionary owns the item.
Node toDict(const PlistValue& v, int depth) {
  Node dict(plist_new_dict());
  for (const auto& [key, child] : v.dict()) {
    Node item = toNode(child, depth + 1);
    if (!item || !validUtf8(key)) return nullptr;
    plist_dict_set_item(dict.get(), key.c_str(), item.release());
  }
  return dict;
}

Node toArray(const PlistValue& v, int depth) {
  Node array(plist_new_array());
  for (const auto& child : v.array()) {
    Node item = toNode(child, depth + 1);
    if (!item) return nullptr;
    plist_array_append_item(array.get(), item.release());
  }
  return array;
}

// The library stores a date as whole seconds and microseconds in 32 bits each.
Node toDate(PlistDate d) {
  double s = d.secondsSince2001;
  // Both limits are excluded, and NaN and infinities are refused, so the cast below is always
  // defined.
  if (!std::isfinite(s) || s <= INT32_MIN || s >= INT32_MAX) return nullptr;
  auto sec = static_cast<int32_t>(s);
  // The cast truncates toward zero, so both parts carry the same sign: -1.25 becomes -1 and
  // -250000.
  auto usec = static_cast<int32_t>(std::lround((s - sec) * 1e6));
  return Node(plist_new_date(sec, usec));
}

Node toNode(const PlistValue& v, int depth) {
  switch (v.type()) {
    case PlistValue::Type::Dict: return depth < Plist::kMaxDepth ? toDict(v, depth) : nullptr;
    case PlistValue::Type::Array: return depth < Plist::kMaxDepth ? toArray(v, depth) : nullptr;
    case PlistValue::Type::String: return toString(*v.string());
    case PlistValue::Type::Integer: return Node(plist_new_uint(static_cast<uint64_t>(v.integer())));
    case PlistValue::Type::Real: return Node(plist_new_real(v.real()));
    case PlistValue::Type::Boolean: return Node(plist_new_bool(v.boolean() ? 1 : 0));
    case PlistValue::Type::Data: {
      // data() returns a copy; the named variable keeps its bytes alive during the call.
      auto d = v.data();
      return Node(plist_new_data(d->bytes.data(), d->bytes.size()));
    }
    case PlistValue::Type::Date: return toDate(*v.date());
    case PlistValue::Type::None: return nullptr;
  }
  return nullptr;
}

using Writer = void (*)(plist_t, char**, uint32_t*);
using Release = void (*)(char*);

// XML and binary differ only in the two functions passed in, which must be a matching pair:
// `release` frees what `write` allocated.
std::string serialize(const PlistValue& value, Writer write, Release release) {
  Node root = toNode(value, 0);
  if (!root) return {};
  CNumericScope numbers;
  char* out = nullptr;
  uint32_t length = 0;
  write(root.get(), &out, &length);
  // Binary output contains NUL bytes, so the reported length decides, not a terminator.
  std::string bytes = out ? std::string(out, length) : std::string();
  release(out);
  return bytes;
}

}  // namespace

namespace Plist {

std::optional<PlistValue> parse(std::string_view bytes) {
  if (!safeForLibrary(bytes)) return std::nullopt;
  plist_t raw = nullptr;
  // Stays in force until the return, so it covers the library's parsing.
  CNumericScope numbers;
  if (isBinary(bytes)) {
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  } else {
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  }
  // Takes ownership at once, so the tree is freed on each path out, including a failed conversion.
  Node root(raw);
  if (!root) return std::nullopt;
  return fromNode(root.get(), 0);
}

std::optional<PlistValue> parseFile(const std::string& path) {
  auto bytes = AtomicFile::read(path);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

std::string toXml(const PlistValue& value) { return serialize(value, plist_to_xml, plist_to_xml_free); }

std::string toBinary(const PlistValue& value) { return serialize(value, plist_to_bin, plist_to_bin_free); }

bool writeXmlFile(const std::string& path, const PlistValue& value) {
  std::string xml = toXml(value);
  // An empty text means the value was refused; stopping here leaves an existing file untouched.
  return !xml.empty() && AtomicFile::write(path, xml);
}

}  // namespace Plist

}  // namespace vc
