#include "Kit/QtScheduler.h"

#include <algorithm>

namespace vc::kit {

QtScheduler::QtScheduler() { clock_.start(); }

QtScheduler::~QtScheduler() {
  for (auto& [id, timer] : timers_) {
    if (timer) QObject::disconnect(timer, nullptr, &guard_, nullptr);
    delete timer.data();
  }
}

Ms QtScheduler::now() const { return Ms(clock_.elapsed()); }

TimerId QtScheduler::after(Ms delay, QObject* context, Job job) {
  return start(std::max(delay, Ms(0)), false, context, std::move(job));
}

TimerId QtScheduler::every(Ms interval, QObject* context, Job job) {
  return start(std::max(interval, Ms(1)), true, context, std::move(job));
}

TimerId QtScheduler::start(Ms interval, bool repeat, QObject* context, Job job) {
  TimerId id = next_++;
  // The timer is the context's child, so it dies with the context; without a
  // context it lives until it runs or is cancelled.
  auto* timer = new QTimer(context);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(!repeat);
  timer->setInterval(int(interval.count()));
  QObject::connect(timer, &QObject::destroyed, &guard_, [this, id] { finished(id); });
  QObject::connect(timer, &QTimer::timeout, &guard_, [this, id, repeat, timer, job = std::move(job)] {
    if (!repeat) {
      // Keep the job alive while it runs: deleting the timer destroys the lambda.
      Job run = job;
      timers_.erase(id);
      forgetPerform(id);
      timer->deleteLater();
      run();
      return;
    }
    job();
  });
  timers_.emplace(id, timer);
  timer->start();
  return id;
}

void QtScheduler::finished(TimerId id) {
  if (timers_.erase(id)) forgetPerform(id);
}

void QtScheduler::cancel(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  QPointer<QTimer> timer = it->second;
  timers_.erase(it);
  forgetPerform(id);
  if (timer) {
    timer->stop();
    timer->deleteLater();
  }
}

}  // namespace vc::kit
