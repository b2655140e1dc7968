// Dispatch: the queues the specification takes from the platform.
//
// - Dispatch::global(): a process-wide concurrent pool of worker threads.
// - SerialQueue: runs its jobs one at a time, in the order they were queued.
// - Group: enter/leave counting with notify and wait.
// - MainQueue: where work for the interface goes. The Kit supplies the Qt
//   one; tests use ManualMainQueue and pump it.
//
// Every queue accepts work from any thread. Jobs must not throw.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vc {

using Job = std::function<void()>;
using Clock = std::chrono::steady_clock;

class Queue {
 public:
  virtual ~Queue() = default;
  virtual void async(Job job) = 0;
};

// A pool of worker threads that run jobs concurrently.
class ConcurrentQueue : public Queue {
 public:
  explicit ConcurrentQueue(std::size_t threads = 0);  // 0: hardware concurrency, at least 2
  ~ConcurrentQueue() override;                         // finishes queued jobs, joins
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

  void async(Job job) override;
  // Runs `job` once `delay` has passed (a timer thread hands it to the pool).
  void after(std::chrono::nanoseconds delay, Job job);
  std::size_t threadCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Jobs run one after another on a thread of the global pool.
class SerialQueue : public Queue {
 public:
  explicit SerialQueue(Queue* target = nullptr);  // nullptr: Dispatch::global()
  ~SerialQueue() override;                         // waits for queued jobs
  void async(Job job) override;
  // Runs `job` on the queue and waits for it. Must not be called from a job
  // of the same queue.
  void sync(Job job);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

class Group {
 public:
  void enter();
  void leave();
  // Queues `job` on `queue` once the count is zero (at once if it is zero now).
  void notify(Queue& queue, Job job);
  // Runs `job` on `queue` inside the group (enter, run, leave).
  void async(Queue& queue, Job job);
  // Waits until the count is zero; false when the timeout passed first.
  bool wait(std::chrono::nanoseconds timeout = std::chrono::nanoseconds::max());

 private:
  std::mutex m_;
  std::condition_variable cv_;
  long count_ = 0;
  std::deque<std::pair<Queue*, Job>> notify_;
};

// The interface's queue. post() may be called from any thread.
class MainQueue : public Queue {
 public:
  void async(Job job) override { post(std::move(job)); }
  virtual void post(Job job) = 0;
};

// A main queue for tests: jobs wait until the test pumps them.
class ManualMainQueue : public MainQueue {
 public:
  void post(Job job) override;
  // Runs every job queued so far (and those they queue); returns how many ran.
  std::size_t drain();
  // Waits up to `timeout` for at least one job, then drains.
  std::size_t drainFor(std::chrono::milliseconds timeout);
  std::size_t pending() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
};

namespace Dispatch {
ConcurrentQueue& global();
// The process's main queue; set once at start-up by the interface (or a test).
MainQueue* main();
void setMain(MainQueue* queue);
}  // namespace Dispatch

}  // namespace vc
