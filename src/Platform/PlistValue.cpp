/*
 * Gives typed reads of one variant, v_, that report no error: a getter asked for a kind the value
 * does not hold converts between numbers and booleans where it can, and otherwise answers with
 * nullopt, zero, false or a shared empty container. The keyed getters run find() and then the
 * plain getter, so a missing key and a value of the wrong kind look alike to the caller.
 * mutableDict() and mutableArray() replace any other kind by an empty container.
 */
#include <cmath>
#include <limits>

#include "Platform/Plist.h"

namespace vc {

namespace {

const PlistDict& emptyDict() {
  // dict() hands out references, so the fallback must outlive its callers; a temporary would
  // dangle.
  static const PlistDict empty;
  return empty;
}

const PlistArray& emptyArray() {
  static const PlistArray empty;
  return empty;
}

// Casting a double outside the int64_t range is undefined, so such values are clamped: 1e19 gives
// the largest int64_t, NaN gives 0, and -2.9 is cut to -2.
int64_t truncateToInt64(double r) {
  if (std::isnan(r)) return 0;
  // 2^63 is exact in a double; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (r >= kLimit) return std::numeric_limits<int64_t>::max();
  // -2^63 is itself the lowest int64_t and may be cast, hence the strict comparison.
  if (r < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// The container of type T held by `v`; anything else is replaced by an
// empty one first.
template <class T, class Variant>
T& mutableContainer(Variant& v) {
  if (auto* p = std::get_if<CowPtr<T>>(&v)) return p->mutableValue();
  return v.template emplace<CowPtr<T>>(T{}).mutableValue();
}

// std::get throws when either side holds another alternative, so operator== compares the indexes
// first.
template <class A, class Variant>
bool same(const Variant& a, const Variant& b) {
  return std::get<A>(a) == std::get<A>(b);
}

// A moved-from value may hold an empty holder; it reads as an empty container.
template <class T, class Variant>
const T* containerOf(const Variant& v) {
  auto* p = std::get_if<CowPtr<T>>(&v);
  return p && *p ? &**p : nullptr;
}

}  // namespace

PlistValue::PlistValue(PlistDict d) : v_(CowPtr<PlistDict>(std::move(d))) {}
PlistValue::PlistValue(PlistArray a) : v_(CowPtr<PlistArray>(std::move(a))) {}
PlistValue::PlistValue(std::string s) : v_(std::move(s)) {}
// Without this overload a string literal would convert to bool and pick that constructor. Null
// becomes an empty string, since building a std::string from a null pointer is undefined.
PlistValue::PlistValue(const char* s) : v_(std::string(s ? s : "")) {}
PlistValue::PlistValue(int64_t i) : v_(i) {}
PlistValue::PlistValue(double r) : v_(r) {}
PlistValue::PlistValue(bool b) : v_(b) {}
PlistValue::PlistValue(PlistData d) : v_(std::move(d)) {}
PlistValue::PlistValue(PlistDate d) : v_(d) {}

PlistValue::Type PlistValue::type() const {
  // Looked up by the variant's index, so the order must follow the alternatives of v_: index 4 is
  // Integer.
  static constexpr Type kByIndex[] = {Type::None,    Type::Dict, Type::Array,   Type::String, Type::Integer,
                                      Type::Real,    Type::Boolean, Type::Data, Type::Date};
  return kByIndex[v_.index()];
}

const PlistDict& PlistValue::dict() const {
  auto* d = containerOf<PlistDict>(v_);
  return d ? *d : emptyDict();
}

const PlistArray& PlistValue::array() const {
  auto* a = containerOf<PlistArray>(v_);
  return a ? *a : emptyArray();
}

std::optional<std::string> PlistValue::string() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return std::nullopt;
}

int64_t PlistValue::integer() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* r = std::get_if<double>(&v_)) return truncateToInt64(*r);
  if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  return 0;
}

// Unlike in integer(), a boolean reads as 0 here, even true.
double PlistValue::real() const {
  if (auto* r = std::get_if<double>(&v_)) return *r;
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  return 0;
}

bool PlistValue::boolean() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  if (auto* i = std::get_if<int64_t>(&v_)) return *i != 0;
  if (auto* r = std::get_if<double>(&v_)) return *r != 0;
  return false;
}

std::optional<PlistData> PlistValue::data() const {
  if (auto* d = std::get_if<PlistData>(&v_)) return *d;
  return std::nullopt;
}

std::optional<PlistDate> PlistValue::date() const {
  if (auto* d = std::get_if<PlistDate>(&v_)) return *d;
  return std::nullopt;
}

// Null means either no such key or not a dictionary. The pointer leads into the stored dictionary
// and is good only until that changes.
const PlistValue* PlistValue::find(std::string_view key) const {
  auto* d = containerOf<PlistDict>(v_);
  if (!d) return nullptr;
  auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

std::optional<std::string> PlistValue::string(std::string_view key) const {
  const PlistValue* v = find(key);
  return v ? v->string() : std::nullopt;
}

int64_t PlistValue::integer(std::string_view key) const {
  const PlistValue* v = find(key);
  return v ? v->integer() : 0;
}

bool PlistValue::boolean(std::string_view key) const {
  const PlistValue* v = find(key);
  return v && v->boolean();
}

const PlistArray& PlistValue::array(std::string_view key) const {
  const PlistValue* v = find(key);
  return v ? v->array() : emptyArray();
}

const PlistDict& PlistValue::dict(std::string_view key) const {
  const PlistValue* v = find(key);
  return v ? v->dict() : emptyDict();
}

PlistDict& PlistValue::mutableDict() { return mutableContainer<PlistDict>(v_); }

PlistArray& PlistValue::mutableArray() { return mutableContainer<PlistArray>(v_); }

// Kinds are not converted for comparison: integer 1 and real 1.0 differ. A real NaN differs from
// itself, yet a container holding one equals itself, because the address test comes first.
bool PlistValue::operator==(const PlistValue& o) const {
  if (v_.index() != o.v_.index()) return false;
  switch (type()) {
    case Type::None: return true;
    case Type::Dict: return &dict() == &o.dict() || dict() == o.dict();  // shared: equal without a walk
    case Type::Array: return &array() == &o.array() || array() == o.array();
    case Type::String: return same<std::string>(v_, o.v_);
    case Type::Integer: return same<int64_t>(v_, o.v_);
    case Type::Real: return same<double>(v_, o.v_);
    case Type::Boolean: return same<bool>(v_, o.v_);
    case Type::Data: return same<PlistData>(v_, o.v_);
    case Type::Date: return same<PlistDate>(v_, o.v_);
  }
  return false;
}

}  // namespace vc
