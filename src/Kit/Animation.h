// Animation: a number moving from one value to another over a duration,
// frame by frame on the Kit's scheduler (so a test advances time and reads
// the value instead of waiting). It writes each new value through `apply`
// and may repeat, forever or a number of times, and run back again
// (autoreverse).
//
// valueAt() is the pure part: the value at a time since the start.
//
// Threads: main thread only.
#pragma once

#include <QObject>

#include <functional>
#include <limits>

#include "Kit/Scheduler.h"

namespace vc::kit {

enum class Curve { linear, easeInEaseOut };

struct AnimationSpec {
  double from = 0;
  double to = 1;
  Ms duration{250};  // one sweep
  Curve curve = Curve::linear;
  // Sweeps to run; infinity runs until stopped. With autoreverse a sweep
  // there and one back are two.
  double repeatCount = 1;
  bool autoreverses = false;

  static constexpr double kForever = std::numeric_limits<double>::infinity();
  // The value `elapsed` after the start; the final value once it has ended.
  double valueAt(Ms elapsed) const;
  bool endedAt(Ms elapsed) const;
};

class Animation {
 public:
  using Apply = std::function<void(double)>;
  static constexpr Ms kFrame{16};  // about 60 frames a second

  // Starts at once: `apply` gets the start value now, then one value per
  // frame, and the end value last; then `done` runs (never for an endless
  // one). Dropped with `context`.
  Animation(const AnimationSpec& spec, QObject* context, Apply apply, std::function<void()> done = {},
            Scheduler& scheduler = Scheduler::shared());
  ~Animation() = default;
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // Stops where it is; `apply` and `done` are not called again.
  void stop() { timer_.stop(); }
  bool isRunning() const { return timer_.isActive(); }
  const AnimationSpec& spec() const { return spec_; }

 private:
  void tick();

  AnimationSpec spec_;
  Apply apply_;
  std::function<void()> done_;
  Scheduler& scheduler_;
  Ms start_;
  ScheduledTimer timer_;
};

}  // namespace vc::kit
