// ManualScheduler: a Scheduler whose time moves only when a test advances
// it. Due jobs run in the order of their time (equal times in the order they
// were scheduled); a repeating job runs once per interval passed, so
// advancing 1 s over a 25 ms tick runs it 40 times.
//
// Install it with Scheduler::setShared(&manual) before making the widgets
// under test, and restore the Qt one (setShared(nullptr)) afterwards; the
// ScopedManualScheduler does both.
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include <cstddef>
#include <map>

#include "Kit/Scheduler.h"

namespace vc::kit {

class ManualScheduler : public Scheduler {
 public:
  Ms now() const override { return now_; }
  TimerId after(Ms delay, QObject* context, Job job) override;
  TimerId every(Ms interval, QObject* context, Job job) override;
  void cancel(TimerId id) override;

  // Moves time forward by `by`, running every job that falls due on the way
  // (jobs they schedule included, when they fall due before the end).
  void advance(Ms by);
  // Runs what is due now (the zero-delay jobs); time stays.
  void runDue() { advance(Ms(0)); }
  // Timers not yet run or cancelled (a dropped context's jobs included until
  // their time comes).
  std::size_t pending() const { return timers_.size(); }

 private:
  struct Timer {
    Ms due;
    Ms interval;  // 0: once
    bool hasContext;
    QPointer<QObject> context;
    Job job;
  };
  TimerId add(Ms delay, Ms interval, QObject* context, Job job);

  Ms now_{0};
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
};

// Installs a ManualScheduler for the life of a test.
class ScopedManualScheduler : public ManualScheduler {
 public:
  ScopedManualScheduler() { Scheduler::setShared(this); }
  ~ScopedManualScheduler() override { Scheduler::setShared(nullptr); }
};

}  // namespace vc::kit
