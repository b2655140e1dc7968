/*
 * Counts scheduler ticks down to a shutdown, with the last tick and both buttons' calls meeting in
 * end().
 */
#include "ViewController/ShutDown/ShutDownCountdown.h"

ShutDownCountdown::ShutDownCountdown(vc::kit::Scheduler& scheduler) : scheduler_(scheduler) {}

void ShutDownCountdown::start(QObject* context) {
  if (state_ != State::idle) return;
  state_ = State::counting;
  timer_.startRepeating(kUpdateInterval, context, [this] { tick(); }, scheduler_);
}

void ShutDownCountdown::tick() {
  if (state_ != State::counting) return;
  --count_;
  if (changed_) changed_(shown());
  if (count_ <= kLastCount) end(State::shuttingDown);
}

void ShutDownCountdown::shutDownNow() { end(State::shuttingDown); }

void ShutDownCountdown::cancel() { end(State::cancelled); }

void ShutDownCountdown::end(State how) {
  // An idle countdown passes this check, so cancel() before start() also ends it, and start() then
  // does nothing.
  if (state_ == State::shuttingDown || state_ == State::cancelled) return;
  timer_.stop();
  state_ = how;
  if (ended_) ended_(how);
}
