/*
 * Drives a timer that raises a count and passes each value to the closure of the current start,
 * until the count reaches the total or someone stops it.
 */
#include "Shared/ProgressUpdater.h"

#include <algorithm>
#include <cmath>

ProgressUpdater& ProgressUpdater::shared() {
  static ProgressUpdater updater;
  return updater;
}

ProgressUpdater::ProgressUpdater(vc::kit::Scheduler* scheduler) : scheduler_(scheduler) {}

ProgressUpdater::~ProgressUpdater() {
  if (timer) running_->cancel(timer);
}

void ProgressUpdater::startUpdatingProgress(Completion completion) {
  if (isUpdating) return;
  isUpdating = true;
  currentProgress = 0;
  progressUpdateBlock = std::move(completion);
  running_ = scheduler_ ? scheduler_ : &vc::kit::Scheduler::shared();
  const auto interval = vc::kit::Ms(std::lround(updateInterval * 1000));
  timer = running_->every(interval, nullptr, [this] { updateProgress(); });
}

void ProgressUpdater::updateProgress() {
  // The clamp makes the last value exactly the total, which the equality test below needs; 100
  // comes on tick 50.
  currentProgress = std::min(currentProgress + perStepValue, totalProgress);
  // A copy: the closure may start or stop the updater.
  Completion block = progressUpdateBlock;
  if (block) block(currentProgress, false, std::nullopt);
  if (currentProgress == totalProgress) {
    // isUpdating is still true here, so a start made directly from this call is ignored.
    if (block) block(currentProgress, true, std::nullopt);
    stopUpdatingProgress();
  }
}

void ProgressUpdater::stopUpdatingProgress() {
  if (timer) {
    running_->cancel(timer);
    timer = 0;
  }
  isUpdating = false;
}
