// Scheduler: the interface's timers, delays and deferred calls. Every timer,
// fade and delay of a control goes through one, so a test can install a
// ManualScheduler and advance time instead of waiting for it.
//
// A job may name a context object: when the context is destroyed before the
// job's time, the job is dropped (a delayed call never lands on a widget that
// has gone). Delayed performs are jobs keyed by a target and a selector name,
// so that "cancel every pending fade-out of this scroller" is one call.
//
// Threads: main thread only. Work from other threads reaches the main thread
// through QtMainQueue (or a queued call to a context object) first.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace vc::kit {

using Ms = std::chrono::milliseconds;
using TimerId = std::uint64_t;  // 0 is never a timer

class Scheduler {
 public:
  using Job = std::function<void()>;

  virtual ~Scheduler() = default;

  // Monotonic time since an arbitrary start.
  virtual Ms now() const = 0;
  // Runs `job` once, `delay` from now (0: at the next turn of the event
  // loop, never inside this call). `context` may be null.
  virtual TimerId after(Ms delay, QObject* context, Job job) = 0;
  // Runs `job` every `interval` (at least 1 ms) until cancelled.
  virtual TimerId every(Ms interval, QObject* context, Job job) = 0;
  // Cancelling an unknown, finished or already cancelled timer does nothing.
  virtual void cancel(TimerId id) = 0;

  // A delayed perform of `selector` on `target`; the target is the context.
  TimerId perform(QObject* target, const QByteArray& selector, Ms delay, Job job);
  // Cancels every pending perform of `selector` on `target`.
  void cancelPerforms(QObject* target, const QByteArray& selector);
  // How many performs of `selector` on `target` are pending.
  int pendingPerforms(QObject* target, const QByteArray& selector) const;

  // The scheduler the controls use: a QtScheduler made on first use unless a
  // test installed another. setShared(nullptr) restores the Qt one. Not owned.
  static Scheduler& shared();
  static void setShared(Scheduler* scheduler);

 protected:
  // Called by implementations when a timer ends (ran once, or cancelled).
  void forgetPerform(TimerId id);

 private:
  struct PerformKey {
    const QObject* target;
    QByteArray selector;
    bool operator<(const PerformKey& o) const {
      return target != o.target ? target < o.target : selector < o.selector;
    }
  };
  std::multimap<PerformKey, TimerId> performs_;
};

// Cancels its timer when it goes away or is started again: a member of the
// control that owns the timer.
class ScheduledTimer {
 public:
  ScheduledTimer() = default;
  ~ScheduledTimer() { stop(); }
  ScheduledTimer(const ScheduledTimer&) = delete;
  ScheduledTimer& operator=(const ScheduledTimer&) = delete;

  void startOnce(Ms delay, QObject* context, Scheduler::Job job, Scheduler& s = Scheduler::shared());
  void startRepeating(Ms interval, QObject* context, Scheduler::Job job, Scheduler& s = Scheduler::shared());
  void stop();
  bool isActive() const { return id_ != 0; }

 private:
  Scheduler* scheduler_ = nullptr;
  TimerId id_ = 0;
};

}  // namespace vc::kit
