// ThreadSafeQueue: a first-in-first-out queue that any thread may use. A
// call made after enqueue() returned, from any thread, sees that element.
//
// Threads: every member from any thread; `m_` guards the elements.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

template <class T>
class ThreadSafeQueue {
 public:
  void enqueue(T element) {
    std::lock_guard lock(m_);
    elements_.push_back(std::move(element));
  }
  // The oldest element, or nothing when the queue is empty.
  std::optional<T> dequeue() {
    std::lock_guard lock(m_);
    if (elements_.empty()) return std::nullopt;
    std::optional<T> first(std::move(elements_.front()));
    elements_.pop_front();
    return first;
  }
  bool isEmpty() const {
    std::lock_guard lock(m_);
    return elements_.empty();
  }
  size_t size() const {
    std::lock_guard lock(m_);
    return elements_.size();
  }

 private:
  mutable std::mutex m_;
  std::deque<T> elements_;
};
