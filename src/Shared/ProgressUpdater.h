// ProgressUpdater: a progress animation for screens that have no real
// progress source. Once started it counts from 0 to 100 in steps of 2 every
// 40 ms and hands each value to its closure; at 100 the closure hears 100
// twice (finished false, then true) and the animation stops by itself. A
// start while it runs is ignored: the running count and its closure go on.
//
// Timers run on the interface's scheduler (Kit Scheduler::shared()), so a
// test advances time instead of waiting.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Kit/Scheduler.h"

class ProgressUpdater {
 public:
  // (value, finished, error - always absent)
  using Completion = std::function<void(double value, bool finished, const std::optional<std::string>& error)>;

  static ProgressUpdater& shared();
  explicit ProgressUpdater(vc::kit::Scheduler* scheduler = nullptr);  // null: Scheduler::shared() at each start
  ~ProgressUpdater();
  ProgressUpdater(const ProgressUpdater&) = delete;
  ProgressUpdater& operator=(const ProgressUpdater&) = delete;

  void startUpdatingProgress(Completion completion);
  void stopUpdatingProgress();

  bool isUpdating = false;

 private:
  void updateProgress();

  const double updateInterval = 0.04;
  vc::kit::Scheduler* scheduler_;
  vc::kit::Scheduler* running_ = nullptr;  // the scheduler of the running timer
  vc::kit::TimerId timer = 0;
  double currentProgress = 0.0;
  double totalProgress = 100.0;
  double perStepValue = 2.0;
  Completion progressUpdateBlock;
};
