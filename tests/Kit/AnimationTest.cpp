/*
 * Checks the arithmetic of an animation and its run over time separately. AnimationSpec is asked
 * for values at given times without any clock, while Animation is driven by a ManualScheduler that
 * moves only when the test advances it, so no test waits or depends on the machine's speed.
 */
#include "Kit/Animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kit/ManualScheduler.h"

namespace {

using namespace std::chrono_literals;
using vc::kit::AnimationSpec;
using vc::kit::Curve;

TEST(AnimationSpec, ValuesAlongOneSweepAndAfterItsEnd) {
  AnimationSpec fade{1.0, 0.0, 300ms};
  EXPECT_DOUBLE_EQ(fade.valueAt(0ms), 1.0);
  EXPECT_DOUBLE_EQ(fade.valueAt(150ms), 0.5);
  EXPECT_DOUBLE_EQ(fade.valueAt(300ms), 0.0);
  EXPECT_DOUBLE_EQ(fade.valueAt(5000ms), 0.0);
  EXPECT_TRUE(fade.endedAt(300ms));
  EXPECT_FALSE(fade.endedAt(299ms));

  AnimationSpec eased{0, 10, 100ms, Curve::easeInEaseOut};
  EXPECT_DOUBLE_EQ(eased.valueAt(50ms), 5);
  // A linear sweep would be at exactly 1 here, so a smaller value proves the easing.
  EXPECT_LT(eased.valueAt(10ms), 1);  // slow start
}

TEST(AnimationSpec, EndlessAndAutoreversingSweeps) {
  const double twoPi = 2 * M_PI;
  AnimationSpec spin{twoPi, 0, 3000ms, Curve::linear, AnimationSpec::kForever};
  EXPECT_DOUBLE_EQ(spin.valueAt(0ms), twoPi);
  EXPECT_DOUBLE_EQ(spin.valueAt(1500ms), M_PI);
  // 4500 ms is 1500 ms into the second turn, half of the way from two pi to 0.
  EXPECT_DOUBLE_EQ(spin.valueAt(4500ms), M_PI);  // the second turn
  EXPECT_FALSE(spin.endedAt(1h));

  AnimationSpec rock{0, 1, 100ms, Curve::linear, AnimationSpec::kForever, true};
  EXPECT_DOUBLE_EQ(rock.valueAt(50ms), 0.5);
  EXPECT_DOUBLE_EQ(rock.valueAt(100ms), 1.0);
  // 25 ms into the way back: 1 - 0.25. A full cycle takes 200 ms, so 225 ms equals 25 ms.
  EXPECT_DOUBLE_EQ(rock.valueAt(125ms), 0.75);  // on the way back
  EXPECT_DOUBLE_EQ(rock.valueAt(200ms), 0.0);
  EXPECT_DOUBLE_EQ(rock.valueAt(225ms), 0.25);
}

TEST(Animation, AppliesFramesAsTheSchedulerAdvancesAndEndsOnTheFinalValue) {
  vc::kit::ManualScheduler s;
  std::vector<double> values;
  int done = 0;
  // The scheduler and the captured variables are declared first, so they outlive the animation
  // that uses them.
  vc::kit::Animation a({0, 1, 100ms}, nullptr, [&](double v) { values.push_back(v); }, [&] { ++done; }, s);
  // The start value is applied during construction, before the scheduler has moved.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values.front(), 0);
  s.advance(50ms);
  EXPECT_TRUE(a.isRunning());
  EXPECT_NEAR(values.back(), 0.48, 0.01);  // frame at 48 ms
  s.advance(1s);
  EXPECT_FALSE(a.isRunning());
  EXPECT_EQ(values.back(), 1.0);
  EXPECT_EQ(done, 1);
  size_t frames = values.size();
  s.advance(1s);
  EXPECT_EQ(values.size(), frames);
}

TEST(Animation, StoppedAnimationWritesNothingMore) {
  vc::kit::ManualScheduler s;
  int applied = 0, done = 0;
  vc::kit::Animation a({0, 1, 100ms}, nullptr, [&](double) { ++applied; }, [&] { ++done; }, s);
  a.stop();
  s.advance(1s);
  // The one write is the start value from construction; stopping also keeps the completion
  // callback from running.
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(done, 0);
}

}  // namespace
