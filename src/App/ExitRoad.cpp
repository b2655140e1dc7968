/*
 * Polls a stop request to its end. start() asks the work to stop and arms a repeating timer;
 * check() then waits, gives up at the deadline or goes on to finish(), which turns the service's
 * result code into quitting or a warning.
 */
#include "App/ExitRoad.h"

#include "Platform/SystemLog.h"

ExitRoad::ExitRoad(Steps steps, vc::kit::Ms bound, vc::kit::Scheduler& scheduler)
    : steps_(std::move(steps)), bound_(bound), scheduler_(scheduler) {}

ExitRoad::~ExitRoad() {
  if (timer_) scheduler_.cancel(timer_);
}

void ExitRoad::start() {
  if (timer_) return;
  if (steps_.stopWork) steps_.stopWork();
  deadline_ = scheduler_.now() + bound_;
  timer_ = scheduler_.every(kPollInterval, nullptr, [this] { check(); });
  // With no work running, the road goes on at once instead of waiting for the first 100 ms tick.
  check();
}

void ExitRoad::check() {
  if (!timer_) return;
  if (steps_.workRunning && steps_.workRunning()) {
    if (scheduler_.now() < deadline_) return;
    scheduler_.cancel(timer_);
    // Cleared before gaveUp runs, so that callback may call start() again.
    timer_ = 0;
    vc::SystemLog::write("Quit abandoned: the running work did not stop in time");
    if (steps_.gaveUp) steps_.gaveUp();
    return;
  }
  scheduler_.cancel(timer_);
  timer_ = 0;
  finish();
}

void ExitRoad::finish() {
  // Copies of both callbacks, so a late result does not reach into this object.
  auto released = [quit = steps_.quit, diskInUse = steps_.diskInUse](int32_t code) {
    if (code == 0) {
      if (quit) quit();
    } else if (diskInUse) {
      diskInUse();
    }
  };
  if (steps_.stopNfsService) {
    steps_.stopNfsService(released);
  } else {
    released(0);
  }
}
