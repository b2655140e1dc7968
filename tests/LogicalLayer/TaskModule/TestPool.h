// A small concurrent queue for scanner tests that counts the jobs it gets.
#pragma once

#include "Platform/Dispatch.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vctest {

class TestPool : public vc::Queue {
 public:
  explicit TestPool(std::size_t threads = 4) {
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
  }
  // Jobs still queued are run before the threads end, because a worker returns only when done_ is
  // set and the queue is empty.
  ~TestPool() override {
    {
      std::lock_guard lock(m_);
      // Set under m_, so a worker cannot test the condition, miss the change and then sleep
      // through the notification.
      done_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
  }
  void async(vc::Job job) override {
    // Counts submissions, so the number may be ahead of the jobs finished.
    jobs.fetch_add(1);
    {
      std::lock_guard lock(m_);
      queue_.push_back(std::move(job));
    }
    cv_.notify_one();
  }
  std::atomic<int> jobs{0};

 private:
  void run() {
    for (;;) {
      vc::Job job;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs with m_ released, so jobs can overlap and may call async themselves.
      job();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<vc::Job> queue_;
  bool done_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vctest
