#include "Platform/DeadlineTimer.h"
#include "Platform/Dispatch.h"

namespace vc {

void Group::enter() {
  std::lock_guard lock(m_);
  ++count_;
}

void Group::leave() {
  std::deque<std::pair<Queue*, Job>> due;
  {
    std::lock_guard lock(m_);
    if (count_ == 0) return;
    if (--count_ > 0) return;
    due.swap(notify_);
    // Under the lock: a waiter may destroy the group as soon as it wakes.
    cv_.notify_all();
  }
  for (auto& [queue, job] : due) queue->async(std::move(job));
}

void Group::notify(Queue& queue, Job job) {
  {
    std::lock_guard lock(m_);
    if (count_ > 0) {
      notify_.emplace_back(&queue, std::move(job));
      return;
    }
  }
  queue.async(std::move(job));
}

void Group::async(Queue& queue, Job job) {
  enter();
  queue.async([this, job = std::move(job)]() mutable {
    job();
    job = nullptr;  // its captures belong to the work the group counts
    leave();
  });
}

bool Group::wait(std::chrono::nanoseconds timeout) {
  std::unique_lock lock(m_);
  if (timeout == std::chrono::nanoseconds::max()) {
    cv_.wait(lock, [this] { return count_ == 0; });
    return true;
  }
  const auto deadline = DeadlineTimer::deadlineAfter(timeout);
  return cv_.wait_until(lock, deadline, [this] { return count_ == 0; });
}

}  // namespace vc
