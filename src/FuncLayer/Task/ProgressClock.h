// ProgressClock: the time source and the waits of a progress engine.
//
// The engine reads the wall clock for its throttle and makes every pause of its
// timer thread a condition wait through this interface, so a stop wakes the
// thread at once and a test can run a timed stage without real seconds passing.
// Implementations must be callable from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ProgressClock {
 public:
  virtual ~ProgressClock() = default;

  // Wall clock in milliseconds since the Unix epoch.
  virtual uint64_t NowMs() = 0;

  // Waits on `cv`, whose mutex `lock` holds, until `done()` is true or
  // `duration` has passed. Returns `done()`. The lock is held again on return.
  virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       std::chrono::milliseconds duration, const std::function<bool()>& done) = 0;

  // The real clock: system_clock and condition_variable::wait_for.
  static std::shared_ptr<ProgressClock> System();
};
