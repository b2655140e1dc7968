// Channel<T>: hand-off of answers from the server's poll thread to a caller
// that waits for one. The wait has a time limit: an NFS app that never
// answers must not hold its caller forever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

template <typename T>
class Channel {
 public:
  // The front value, or nothing when none came within `limit`.
  std::optional<T> get(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    bool got = cv_.wait_for(lock, limit, [&] { return !queue_.empty(); });
    waiting_ = false;
    if (!got) return std::nullopt;
    T value = queue_.front();
    queue_.pop_front();
    return value;
  }
  void set_value(const T& value) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(value);
    }
    cv_.notify_one();
  }
  bool is_waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  // Drops answers that came after their caller gave up.
  void clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<T> queue_;
  bool waiting_ = false;
};
