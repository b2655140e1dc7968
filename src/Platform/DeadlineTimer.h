// DeadlineTimer: hands jobs to a queue when their deadline passes.
//
// One thread, started with the first job, hands due jobs over earliest first
// (equal deadlines in the order they were scheduled). It sleeps in a condition
// wait, so an earlier deadline or stop() wakes it at once.
// Thread safety: schedule() and stop() may be called from any thread.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/Dispatch.h"

namespace vc {

class DeadlineTimer {
 public:
  explicit DeadlineTimer(Queue& target);  // `target` must outlive the timer
  ~DeadlineTimer();                       // stop()
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  void schedule(Clock::time_point deadline, Job job);
  // Ends the thread and drops jobs not yet due; later schedule() calls drop
  // their job. Must not be called from a job the timer handed over while the
  // target runs jobs inline.
  void stop();

  // now + delay, saturated at the clock's range.
  static Clock::time_point deadlineAfter(std::chrono::nanoseconds delay);

 private:
  void run();

  Queue& target_;
  std::mutex m_;  // guards jobs_, stopped_ and thread_
  std::condition_variable cv_;
  std::multimap<Clock::time_point, Job> jobs_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace vc
