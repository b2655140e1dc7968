// StartedTasks: the tasks an owner starts, each held until it has wholly ended
// (ITask::HasStarted and no longer IsRunning: its TaskFunc returned, its
// thread let go of it, its queued reports were delivered). A task is added
// before its start, so none is missed; until it starts it is kept.
//
// Held to the end, a task is never destroyed on one of its own threads while
// its owner lives, so a wait here covers everything a task's threads still do
// (a clone attaching the volumes again after its final value, for one), and
// an owner that waits before it goes leaves no thread behind that uses what
// goes with it.
//
// Threads: every operation may be called from any thread but a task's own.
// One lock guards the list; it is never held while a task is called or let
// go, so a task that ends here is destroyed on the caller's thread, unlocked.
#pragma once

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

template <class Task>
class StartedTasks {
 public:
  // Holds `task` (started, or about to be) and lets go of those that ended.
  void add(std::shared_ptr<Task> task) {
    std::vector<std::shared_ptr<Task>> ended = takeEnded();
    std::lock_guard lock(m_);
    tasks_.push_back(std::move(task));
  }

  // Those still running, in the order they were added; lets go of the rest.
  std::vector<std::shared_ptr<Task>> running() {
    std::vector<std::shared_ptr<Task>> ended = takeEnded();
    std::lock_guard lock(m_);
    return tasks_;
  }

  // Every task held now, ended or not (an ended one until the next add or running).
  std::vector<std::shared_ptr<Task>> all() const {
    std::lock_guard lock(m_);
    return tasks_;
  }

  // Waits until every task held now has ended; false when `timeout` passed first.
  bool waitUntilAllEnded(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const auto& task : running()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (!task->WaitUntilEnded(std::max(left, std::chrono::milliseconds(0)))) return false;
    }
    return true;
  }

  // Waits as long as it takes, then lets go of every task.
  void waitForAll() {
    for (const auto& task : running()) task->WaitUntilEnded();
    std::vector<std::shared_ptr<Task>> ended;
    std::lock_guard lock(m_);
    ended.swap(tasks_);
  }

 private:
  std::vector<std::shared_ptr<Task>> takeEnded() {
    std::vector<std::shared_ptr<Task>> ended;
    std::lock_guard lock(m_);
    // Started first, then idle: a task counts as running before its start is accepted.
    auto end = std::stable_partition(tasks_.begin(), tasks_.end(),
                                     [](const auto& t) { return !t->HasStarted() || t->IsRunning(); });
    std::move(end, tasks_.end(), std::back_inserter(ended));
    tasks_.erase(end, tasks_.end());
    return ended;
  }

  mutable std::mutex m_;  // guards tasks_
  std::vector<std::shared_ptr<Task>> tasks_;
};
