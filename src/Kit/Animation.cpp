/*
 * Computes the animated number from the elapsed time alone, so a late frame skips ahead instead of
 * slowing the motion. The constructor applies the start value and starts the timer; tick then
 * applies valueAt for the time since start_, until endedAt answers true and done_ runs.
 */
#include "Kit/Animation.h"

#include <cmath>

namespace vc::kit {

namespace {

double shaped(double t, Curve curve) {
  if (curve == Curve::linear) return t;
  // The usual ease-in-ease-out: slow at both ends, symmetric.
  return t * t * (3 - 2 * t);
}

}  // namespace

bool AnimationSpec::endedAt(Ms elapsed) const {
  if (std::isinf(repeatCount)) return false;
  if (duration.count() <= 0) return true;
  return double(elapsed.count()) >= repeatCount * double(duration.count());
}

double AnimationSpec::valueAt(Ms elapsed) const {
  double sweeps;
  if (duration.count() <= 0 || endedAt(elapsed)) {
    // With no duration, a finite count lands on its end value at once, while an endless one stays
    // at from.
    sweeps = std::isinf(repeatCount) ? 0 : repeatCount;
  } else {
    sweeps = double(std::max<long long>(elapsed.count(), 0)) / double(duration.count());
  }
  double whole = std::floor(sweeps);
  double t = sweeps - whole;
  // At 500 ms of 250 ms sweeps, sweeps is 2: t becomes 1 and index 1, so autoreverses turns t to 0
  // and the value is back at from.
  bool ended = whole > 0 && t == 0;  // exactly at the end of a sweep
  if (ended) t = 1;
  long long index = ended ? (long long)whole - 1 : (long long)whole;
  if (autoreverses && index % 2 == 1) t = 1 - t;
  return from + (to - from) * shaped(t, curve);
}

Animation::Animation(const AnimationSpec& spec, QObject* context, Apply apply, std::function<void()> done,
                     Scheduler& scheduler)
    : spec_(spec), apply_(std::move(apply)), done_(std::move(done)), scheduler_(scheduler), start_(scheduler.now()) {
  apply_(spec_.valueAt(Ms(0)));
  timer_.startRepeating(kFrame, context, [this] { tick(); }, scheduler_);
}

void Animation::tick() {
  Ms elapsed = scheduler_.now() - start_;
  bool ended = spec_.endedAt(elapsed);
  if (ended) timer_.stop();
  apply_(spec_.valueAt(elapsed));
  if (ended && done_) {
    auto done = done_;  // it may destroy this animation
    done();
  }
}

}  // namespace vc::kit
