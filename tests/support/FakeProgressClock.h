// A progress clock for tests: time moves only when a test or a wait moves it.
//
// Auto: every wait returns at once and moves the time on by its duration, so
// a timed stage runs its 99 steps without real time passing.
// Manual: a wait blocks until the test has advanced the time past its end or
// the engine's stop condition holds.
// Every wait is recorded with the thread that made it.
//
// TickingProgressClock and ScaledProgressClock are two more clocks the tests
// share: one that lets every report through, one for real time made faster.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FuncLayer/Task/ProgressClock.h"

namespace vctest {

class FakeProgressClock : public ProgressClock {
 public:
  enum class Mode { Auto, Manual };
  struct Wait {
    std::thread::id thread;
    uint64_t ms;
  };

  explicit FakeProgressClock(Mode mode = Mode::Auto, uint64_t startMs = 1'000'000)
      : mode_(mode), now_(startMs) {}

  uint64_t NowMs() override { return now_.load(); }
  void Set(uint64_t ms) { now_.store(ms); }
  void Advance(uint64_t ms) { now_.fetch_add(ms); }

  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::milliseconds duration,
               const std::function<bool()>& done) override {
    const uint64_t ms = static_cast<uint64_t>(duration.count());
    // The deadline is fixed before the wait is visible, so a test that sees the
    // wait and then advances the time always ends it.
    const uint64_t deadline = now_.load() + ms;
    Record(ms);
    if (done()) return true;
    if (mode_ == Mode::Auto) {
      now_.fetch_add(ms);
      return done();
    }
    while (!done() && now_.load() < deadline) cv.wait_for(lock, std::chrono::milliseconds(1));
    return done();
  }

  // Waits made by threads other than `except`, in order.
  std::vector<uint64_t> WaitsNotOn(std::thread::id except) const {
    std::lock_guard lock(m_);
    std::vector<uint64_t> out;
    for (const Wait& w : waits_)
      if (w.thread != except) out.push_back(w.ms);
    return out;
  }

  size_t WaitCount() const {
    std::lock_guard lock(m_);
    return waits_.size();
  }

 private:
  void Record(uint64_t ms) {
    std::lock_guard lock(m_);
    waits_.push_back({std::this_thread::get_id(), ms});
  }

  const Mode mode_;
  std::atomic<uint64_t> now_;
  mutable std::mutex m_;
  std::vector<Wait> waits_;
};

// A clock a second further on at every look, so no report is held back;
// waits are real.
class TickingProgressClock : public ProgressClock {
 public:
  uint64_t NowMs() override { return now_ += 1000; }
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::milliseconds duration,
               const std::function<bool()>& done) override {
    return cv.wait_for(lock, duration, done);
  }

 private:
  std::atomic<uint64_t> now_{1'000'000};
};

// Real time with the waits of a second and more a tenth as long: the device
// monitor keeps its 0.1 s rhythm between scans, and a pause costs 0.1 s.
class ScaledProgressClock : public ProgressClock {
 public:
  uint64_t NowMs() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  }
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::milliseconds duration,
               const std::function<bool()>& done) override {
    return cv.wait_for(lock, duration >= std::chrono::seconds(1) ? duration / 10 : duration, done);
  }
};

}  // namespace vctest
