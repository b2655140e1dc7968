/*
 * Runs jobs on a fixed set of threads that share one deque under one mutex. async() appends a job
 * and wakes a worker; after() leaves it with the timer, whose thread later passes it to async() on
 * this same queue. Workers run jobs with the mutex released, so a job may itself call async().
 */
#include <algorithm>
#include <thread>
#include <vector>

#include "Platform/DeadlineTimer.h"
#include "Platform/Dispatch.h"

namespace vc {

struct ConcurrentQueue::Impl {
  explicit Impl(Queue& owner) : timer(owner) {}
  void work();

  std::mutex m;  // guards jobs, running and stopping
  std::condition_variable cv;
  std::condition_variable idle;  // no job queued or running
  std::deque<Job> jobs;
  std::size_t running = 0;
  bool stopping = false;
  std::vector<std::thread> workers;  // written only by the constructor and destructor
  DeadlineTimer timer;
};

void ConcurrentQueue::Impl::work() {
  std::unique_lock lock(m);
  for (;;) {
    cv.wait(lock, [this] { return stopping || !jobs.empty(); });
    // Leave only once stopping and drained: a job may still queue more.
    if (jobs.empty()) return;
    Job job = std::move(jobs.front());
    jobs.pop_front();
    ++running;
    lock.unlock();
    job();
    // Captures die unlocked and before running drops: their destructors may queue work, and
    // waitUntilIdle() does not report idle while they live.
    job = nullptr;
    lock.lock();
    if (--running == 0 && jobs.empty()) idle.notify_all();
  }
}

ConcurrentQueue::ConcurrentQueue(std::size_t threads) : impl_(std::make_unique<Impl>(*this)) {
  // hardware_concurrency() may return 0 for unknown, which becomes 2 here.
  if (threads == 0) threads = std::max<std::size_t>(2, std::thread::hardware_concurrency());
  impl_->workers.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) impl_->workers.emplace_back([impl = impl_.get()] { impl->work(); });
}

ConcurrentQueue::~ConcurrentQueue() {
  // The timer thread must be joined while workers still run, or a job it hands over could find
  // none left.
  impl_->timer.stop();
  {
    std::lock_guard lock(impl_->m);
    impl_->stopping = true;
    impl_->cv.notify_all();
  }
  for (auto& t : impl_->workers) t.join();
}

void ConcurrentQueue::async(Job job) {
  std::lock_guard lock(impl_->m);
  impl_->jobs.push_back(std::move(job));
  impl_->cv.notify_one();
}

void ConcurrentQueue::after(std::chrono::nanoseconds delay, Job job) {
  impl_->timer.schedule(DeadlineTimer::deadlineAfter(delay), std::move(job));
}

bool ConcurrentQueue::waitUntilIdle(std::chrono::nanoseconds timeout) {
  std::unique_lock lock(impl_->m);
  // Jobs still waiting in the timer do not count as pending.
  return impl_->idle.wait_for(lock, timeout, [this] { return impl_->running == 0 && impl_->jobs.empty(); });
}

std::size_t ConcurrentQueue::threadCount() const { return impl_->workers.size(); }

}  // namespace vc
