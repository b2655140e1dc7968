/*
 * Keeps jobs sorted by deadline and lets one thread pass the due ones to the target queue. run()
 * looks at the earliest entry again after each wait, so spurious wakeups and newly scheduled
 * earlier jobs need no special handling.
 */
#include "Platform/DeadlineTimer.h"

#include <utility>

namespace vc {

DeadlineTimer::DeadlineTimer(Queue& target) : target_(target) {}

DeadlineTimer::~DeadlineTimer() { stop(); }

Clock::time_point DeadlineTimer::deadlineAfter(std::chrono::nanoseconds delay) {
  const auto now = Clock::now();
  if (delay <= Clock::duration::zero()) return now;
  // Comparing with the room left avoids computing now + delay when that would overflow.
  const auto room = Clock::time_point::max() - now;
  return delay >= room ? Clock::time_point::max()
                       : now + std::chrono::duration_cast<Clock::duration>(delay);
}

void DeadlineTimer::schedule(Clock::time_point deadline, Job job) {
  std::unique_lock lock(m_);
  if (stopped_) {
    lock.unlock();
    job = nullptr;  // captures die without our lock held
    return;
  }
  jobs_.emplace(deadline, std::move(job));
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  cv_.notify_one();
}

void DeadlineTimer::stop() {
  // Declared outside the locked block, so captures are destroyed after unlocking and joining.
  std::multimap<Clock::time_point, Job> dropped;
  std::thread thread;
  {
    std::lock_guard lock(m_);
    stopped_ = true;
    dropped.swap(jobs_);
    thread.swap(thread_);
    cv_.notify_all();
  }
  if (thread.joinable()) thread.join();
}

void DeadlineTimer::run() {
  std::unique_lock lock(m_);
  while (!stopped_) {
    if (jobs_.empty()) {
      cv_.wait(lock);
      continue;
    }
    auto first = jobs_.begin();
    if (Clock::now() < first->first) {
      cv_.wait_until(lock, first->first);
      continue;
    }
    Job job = std::move(first->second);
    jobs_.erase(first);
    lock.unlock();
    // Called unlocked: a target that runs the job inline may re-enter schedule().
    target_.async(std::move(job));
    lock.lock();
  }
}

}  // namespace vc
