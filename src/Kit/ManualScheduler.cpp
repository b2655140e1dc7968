/*
 * Keeps timers in a map by id and simulates time by jumping from one due time to the next, running
 * each job at its own moment.
 */
#include "Kit/ManualScheduler.h"

#include <algorithm>

namespace vc::kit {

TimerId ManualScheduler::add(Ms delay, Ms interval, QObject* context, Job job) {
  TimerId id = next_++;
  timers_.emplace(id, Timer{now_ + std::max(delay, Ms(0)), interval, context != nullptr, context, std::move(job)});
  return id;
}

TimerId ManualScheduler::after(Ms delay, QObject* context, Job job) {
  return add(delay, Ms(0), context, std::move(job));
}

TimerId ManualScheduler::every(Ms interval, QObject* context, Job job) {
  // An interval of 0 marks a one-shot timer, so repeating ones get at least 1 ms.
  interval = std::max(interval, Ms(1));
  return add(interval, interval, context, std::move(job));
}

void ManualScheduler::cancel(TimerId id) {
  if (timers_.erase(id)) forgetPerform(id);
}

void ManualScheduler::advance(Ms by) {
  const Ms end = now_ + std::max(by, Ms(0));
  for (;;) {
    // The earliest due timer; ties go to the one scheduled first (lower id).
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      // The strict comparison keeps the lower id on equal times.
      if (it->second.due <= end && (due == timers_.end() || it->second.due < due->second.due)) due = it;
    }
    if (due == timers_.end()) break;
    TimerId id = due->first;
    now_ = std::max(now_, due->second.due);
    // The QPointer turns null when its object is destroyed; hasContext tells that apart from a
    // timer made without a context.
    if (due->second.hasContext && !due->second.context) {
      cancel(id);
      continue;
    }
    // Copied because the timer may be erased before or while the job runs. Rescheduling also comes
    // first, so a repeating job can cancel itself.
    Job job = due->second.job;
    if (due->second.interval.count() > 0) {
      due->second.due += due->second.interval;
    } else {
      cancel(id);
    }
    job();
  }
  now_ = end;
}

}  // namespace vc::kit
