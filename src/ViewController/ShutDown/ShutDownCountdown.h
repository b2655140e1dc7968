// ShutDownCountdown: the ten seconds before an automatic shutdown, apart
// from the window that shows them.
//
// Started, it shows 10 and ticks once a second through the scheduler: the
// count goes 11 -> 10 (still showing 10), then 9 down to 0; reaching 0 ends
// it with a shutdown. "Shut down" ends it at once with a shutdown, "Cancel"
// ends it without one. It ends exactly once; later calls do nothing.
//
// Threads: main thread (the scheduler's).
#pragma once

#include <QObject>

#include <functional>

#include "Kit/Scheduler.h"

class ShutDownCountdown {
 public:
  enum class State { idle, counting, shuttingDown, cancelled };
  using Changed = std::function<void(int shown)>;
  using Ended = std::function<void(State how)>;

  static constexpr vc::kit::Ms kUpdateInterval{1000};
  static constexpr int kFirstCount = 11;  // one more than the first number shown
  static constexpr int kLastCount = 0;

  explicit ShutDownCountdown(vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared());

  void setOnChanged(Changed changed) { changed_ = std::move(changed); }
  void setOnEnded(Ended ended) { ended_ = std::move(ended); }

  // Starts ticking; `context` owns the timer (its end drops the timer).
  void start(QObject* context);
  void shutDownNow();
  void cancel();

  State state() const { return state_; }
  int count() const { return count_; }
  // The number the message shows.
  int shown() const { return count_ == kFirstCount ? kFirstCount - 1 : count_; }

 private:
  void tick();
  void end(State how);

  vc::kit::Scheduler& scheduler_;
  vc::kit::ScheduledTimer timer_;
  State state_ = State::idle;
  int count_ = kFirstCount;
  Changed changed_;
  Ended ended_;
};
