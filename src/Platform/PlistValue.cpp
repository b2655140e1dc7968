#include <atomic>
#include <cmath>
#include <limits>

#include "Platform/Plist.h"

namespace vc {

namespace {

const PlistDict& emptyDict() {
  static const PlistDict empty;
  return empty;
}

const PlistArray& emptyArray() {
  static const PlistArray empty;
  return empty;
}

int64_t truncateToInt64(double r) {
  if (std::isnan(r)) return 0;
  // 2^63 is exact in a double; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (r >= kLimit) return std::numeric_limits<int64_t>::max();
  if (r < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// Copy-on-write: a container shared with another value is cloned before it is
// changed. The acquire fence orders our writes after the reads a former
// co-owner made before it let go.
template <class T>
T& unshare(std::shared_ptr<T>& p) {
  if (p.use_count() > 1) {
    p = std::make_shared<T>(*p);
  } else {
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *p;
}

// The container of type T held by `v`, unshared; anything else is replaced
// by an empty one.
template <class T, class Variant>
T& mutableContainer(Variant& v) {
  if (auto* p = std::get_if<std::shared_ptr<T>>(&v)) return unshare(*p);
  return *v.template emplace<std::shared_ptr<T>>(std::make_shared<T>());
}

}  // namespace

PlistValue::PlistValue(PlistDict d) : v_(std::make_shared<PlistDict>(std::move(d))) {}
PlistValue::PlistValue(PlistArray a) : v_(std::make_shared<PlistArray>(std::move(a))) {}
PlistValue::PlistValue(std::string s) : v_(std::move(s)) {}
PlistValue::PlistValue(const char* s) : v_(std::string(s ? s : "")) {}
PlistValue::PlistValue(int64_t i) : v_(i) {}
PlistValue::PlistValue(double r) : v_(r) {}
PlistValue::PlistValue(bool b) : v_(b) {}
PlistValue::PlistValue(PlistData d) : v_(std::move(d)) {}
PlistValue::PlistValue(PlistDate d) : v_(d) {}

PlistValue::Type PlistValue::type() const {
  static constexpr Type kByIndex[] = {Type::None,    Type::Dict, Type::Array,   Type::String, Type::Integer,
                                      Type::Real,    Type::Boolean, Type::Data, Type::Date};
  return kByIndex[v_.index()];
}

const PlistDict& PlistValue::dict() const {
  auto* p = std::get_if<std::shared_ptr<PlistDict>>(&v_);
  return p ? **p : emptyDict();
}

const PlistArray& PlistValue::array() const {
  auto* p = std::get_if<std::shared_ptr<PlistArray>>(&v_);
  return p ? **p : emptyArray();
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

const PlistValue* PlistValue::find(std::string_view key) const {
  auto* p = std::get_if<std::shared_ptr<PlistDict>>(&v_);
  if (!p) return nullptr;
  auto it = (*p)->find(key);
  return it == (*p)->end() ? nullptr : &it->second;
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

bool PlistValue::operator==(const PlistValue& o) const {
  if (v_.index() != o.v_.index()) return false;
  if (auto* d = std::get_if<std::shared_ptr<PlistDict>>(&v_)) {
    const auto& od = std::get<std::shared_ptr<PlistDict>>(o.v_);
    return *d == od || **d == *od;
  }
  if (auto* a = std::get_if<std::shared_ptr<PlistArray>>(&v_)) {
    const auto& oa = std::get<std::shared_ptr<PlistArray>>(o.v_);
    return *a == oa || **a == *oa;
  }
  return v_ == o.v_;
}

}  // namespace vc
