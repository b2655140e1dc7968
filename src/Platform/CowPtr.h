// CowPtr: a shared, copy-on-write holder of one value.
//
// Copies share the value until one of them asks to change it; that copy then
// gets its own. The share count is read with acquire order before a value is
// changed in place, so what a former co-owner read before letting go happens
// before the change (std::shared_ptr::use_count() gives no such order).
//
// Threads: distinct CowPtr objects may be used on different threads at once,
// also when they share a value. One object is used by one thread at a time.
// A moved-from CowPtr is empty.
#pragma once

#include <atomic>
#include <utility>

namespace vc {

template <class T>
class CowPtr {
 public:
  CowPtr() = default;
  explicit CowPtr(T value) : box_(new Box(std::move(value))) {}
  CowPtr(const CowPtr& o) noexcept : box_(o.box_) {
    if (box_) box_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  CowPtr(CowPtr&& o) noexcept : box_(std::exchange(o.box_, nullptr)) {}
  CowPtr& operator=(CowPtr o) noexcept {
    std::swap(box_, o.box_);
    return *this;
  }
  ~CowPtr() { release(); }

  explicit operator bool() const { return box_ != nullptr; }
  const T& operator*() const { return box_->value; }
  bool sharesWith(const CowPtr& o) const { return box_ == o.box_; }

  // The value, made this object's own first; an empty holder gets a new T.
  T& mutableValue() {
    if (!box_) {
      box_ = new Box(T{});
    } else if (box_->refs.load(std::memory_order_acquire) != 1) {
      *this = CowPtr(box_->value);
    }
    return box_->value;
  }

 private:
  struct Box {
    explicit Box(T v) : value(std::move(v)) {}
    std::atomic<long> refs{1};
    T value;
  };

  void release() {
    if (box_ && box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box_;
  }

  Box* box_ = nullptr;  // owned jointly with the other holders, counted in refs
};

}  // namespace vc
