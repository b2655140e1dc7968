/*
 * Keeps the table of delayed performs on top of the timer calls that a concrete scheduler
 * implements, and ties one timer to its owner's lifetime. An entry is added by perform() and
 * leaves through cancelPerforms() or, when its timer ends, forgetPerform().
 */
#include "Kit/Scheduler.h"

#include "Kit/QtScheduler.h"

namespace vc::kit {

namespace {
Scheduler* installed = nullptr;
}

Scheduler& Scheduler::shared() {
  if (installed) return *installed;
  static QtScheduler qt;
  return qt;
}

void Scheduler::setShared(Scheduler* scheduler) { installed = scheduler; }

TimerId Scheduler::perform(QObject* target, const QByteArray& selector, Ms delay, Job job) {
  TimerId id = after(delay, target, std::move(job));
  // Adding the entry after the call is sound because after() never runs the job before returning.
  performs_.emplace(PerformKey{target, selector}, id);
  return id;
}

void Scheduler::cancelPerforms(QObject* target, const QByteArray& selector) {
  auto [first, last] = performs_.equal_range(PerformKey{target, selector});
  // The ids are copied and the entries erased first, since cancel() may call forgetPerform(),
  // which changes the same map.
  std::vector<TimerId> ids;
  for (auto it = first; it != last; ++it) ids.push_back(it->second);
  performs_.erase(first, last);
  for (TimerId id : ids) cancel(id);
}

int Scheduler::pendingPerforms(QObject* target, const QByteArray& selector) const {
  return int(performs_.count(PerformKey{target, selector}));
}

void Scheduler::forgetPerform(TimerId id) {
  for (auto it = performs_.begin(); it != performs_.end(); ++it) {
    if (it->second == id) {
      performs_.erase(it);
      return;
    }
  }
}

void ScheduledTimer::startOnce(Ms delay, QObject* context, Scheduler::Job job, Scheduler& s) {
  // Must come before scheduler_ is replaced: the old id belongs to the old scheduler.
  stop();
  scheduler_ = &s;
  // A one-shot timer is over once it runs; the job may destroy its owner.
  id_ = s.after(delay, context, [this, job = std::move(job)] {
    // Cleared before the job, so that a job which starts this timer again keeps its new id.
    id_ = 0;
    job();
  });
}

void ScheduledTimer::startRepeating(Ms interval, QObject* context, Scheduler::Job job, Scheduler& s) {
  stop();
  scheduler_ = &s;
  id_ = s.every(interval, context, std::move(job));
}

void ScheduledTimer::stop() {
  if (id_ != 0 && scheduler_) scheduler_->cancel(id_);
  id_ = 0;
}

}  // namespace vc::kit
