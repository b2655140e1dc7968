/*
 * Posted jobs wait behind one mutex until drain() or drainFor() runs them, oldest first, on the
 * calling thread.
 */
#include "Platform/Dispatch.h"

namespace vc {

void ManualMainQueue::post(Job job) {
  std::lock_guard lock(m_);
  jobs_.push_back(std::move(job));
  cv_.notify_all();
}

std::size_t ManualMainQueue::drain() {
  std::size_t ran = 0;
  for (;;) {
    Job job;
    {
      std::lock_guard lock(m_);
      if (jobs_.empty()) return ran;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a job may itself post(); this loop then runs that one too.
    job();
    ++ran;
  }
}

std::size_t ManualMainQueue::drainFor(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(m_);
    // Waits only until a first job is there, not the whole timeout.
    cv_.wait_for(lock, timeout, [this] { return !jobs_.empty(); });
  }
  return drain();
}

std::size_t ManualMainQueue::pending() const {
  std::lock_guard lock(m_);
  return jobs_.size();
}

}  // namespace vc
