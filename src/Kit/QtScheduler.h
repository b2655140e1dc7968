// QtScheduler: the Scheduler of the running application, on QTimer. Timers
// are precise (a 25 ms tick is 25 ms, not the coarse 5 % slack), and a timer
// whose context goes away is dropped with it.
//
// Threads: main thread only.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <unordered_map>

#include "Kit/Scheduler.h"

namespace vc::kit {

class QtScheduler : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;

  Ms now() const override;
  TimerId after(Ms delay, QObject* context, Job job) override;
  TimerId every(Ms interval, QObject* context, Job job) override;
  void cancel(TimerId id) override;

 private:
  TimerId start(Ms interval, bool repeat, QObject* context, Job job);
  void finished(TimerId id);

  QObject guard_;  // receiver of the timers' signals: none reach a scheduler that has gone
  QElapsedTimer clock_;
  TimerId next_ = 1;
  std::unordered_map<TimerId, QPointer<QTimer>> timers_;
};

}  // namespace vc::kit
