// A count that threads bring down and a test waits on (a latch with a
// timed wait, so a broken test fails instead of hanging).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vctest {

class Countdown {
 public:
  explicit Countdown(int count) : count_(count) {}

  void countDown() {
    std::lock_guard lock(m_);
    if (count_ > 0 && --count_ == 0) cv_.notify_all();
  }
  // True once the count reached zero; the bound only stops a hang.
  bool waitFor(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, bound, [this] { return count_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_;
};

}  // namespace vctest
