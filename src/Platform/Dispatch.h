// Dispatch: the queues the application takes from the platform.
//
// - Dispatch::global(): a process-wide concurrent pool of worker threads.
// - SerialQueue: runs its jobs one at a time, in the order they were queued.
// - Group: enter/leave counting with notify and wait.
// - MainQueue: where work for the interface goes. The Kit supplies the Qt
//   one; tests use ManualMainQueue and pump it.
//
// Every queue accepts work from any thread, jobs included. Jobs must not
// throw. A job's captures are destroyed on the thread that ran it, with no
// lock of the queue held.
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

// A pool of worker threads that run jobs concurrently, in no promised order.
// The pool has a fixed size: a job that blocks until other jobs of the same
// pool finish can starve it, so long waits belong on a thread of their own.
class ConcurrentQueue : public Queue {
 public:
  explicit ConcurrentQueue(std::size_t threads = 0);  // 0: hardware concurrency, at least 2
  // Runs every job already queued (and those they queue) and joins the
  // workers. `after` jobs whose delay has not yet passed are dropped unrun.
  // Must not run on one of this pool's own threads.
  ~ConcurrentQueue() override;
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

  void async(Job job) override;
  // Runs `job` once `delay` has passed: one timer thread, started on first
  // use, hands due jobs to the pool in deadline order (equal deadlines in
  // the order they were given).
  void after(std::chrono::nanoseconds delay, Job job);
  // Waits until no job is queued or running (the jobs they queue included);
  // `after` jobs count once their delay has passed. False when `timeout`
  // passed first. Must not run on one of this pool's own threads.
  bool waitUntilIdle(std::chrono::nanoseconds timeout);
  std::size_t threadCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Jobs run one after another on a thread of `target`; an idle queue holds no
// thread. `target` is not owned and must outlive the queue.
class SerialQueue : public Queue {
 public:
  explicit SerialQueue(Queue* target = nullptr);  // nullptr: Dispatch::global()
  // Waits until every queued job has run. When the last reference to the
  // queue's owner is dropped by one of its own jobs, it does not wait (it
  // cannot); the remaining jobs still run, in order.
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(Job job) override;
  // Runs `job` on the queue and waits for it. Must not be called from a job
  // of the same queue (it would wait for itself).
  void sync(Job job);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A counter of work in flight. Every member may be called from any thread.
// The group must outlive the work it counts: wait() before destroying it.
class Group {
 public:
  void enter();
  // An unmatched leave (count already zero) is ignored.
  void leave();
  // Queues `job` on `queue` once the count is zero (at once if it is zero
  // now). Each notify runs once, at the first time the count reaches zero
  // after it was registered.
  void notify(Queue& queue, Job job);
  // Runs `job` on `queue` inside the group (enter, run, leave).
  void async(Queue& queue, Job job);
  // Waits until the count is zero; false when the timeout passed first.
  bool wait(std::chrono::nanoseconds timeout = std::chrono::nanoseconds::max());

 private:
  std::mutex m_;  // guards count_ and notify_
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

// A main queue for tests: jobs wait until the test pumps them. post() and
// pending() from any thread; drain() and drainFor() from the one thread that
// plays the main thread.
class ManualMainQueue : public MainQueue {
 public:
  void post(Job job) override;
  // Runs every job queued so far (and those they queue); returns how many ran.
  std::size_t drain();
  // Waits up to `timeout` for at least one job, then drains.
  std::size_t drainFor(std::chrono::milliseconds timeout);
  std::size_t pending() const;

 private:
  mutable std::mutex m_;  // guards jobs_
  std::condition_variable cv_;
  std::deque<Job> jobs_;
};

namespace Dispatch {
// Created on first use and never destroyed, so jobs may still run while the
// process's static objects are torn down at exit.
ConcurrentQueue& global();
// The process's main queue; set once at start-up by the interface (or a test).
// Not owned; nullptr until set.
MainQueue* main();
void setMain(MainQueue* queue);
}  // namespace Dispatch

}  // namespace vc
