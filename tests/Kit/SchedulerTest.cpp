/*
 * Tests the hand-driven scheduler, the timer object built on top of it, and the scheduler that
 * uses Qt's event loop. With ManualScheduler time stands still until advance is called, so counts
 * and order are exact. The Qt test has to wait in real time and therefore checks only that jobs
 * ran or did not.
 */
#include "Kit/ManualScheduler.h"
#include "Kit/QtScheduler.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using vc::kit::ManualScheduler;
using vc::kit::Ms;

TEST(ManualScheduler, RunsJobsInTimeOrderOnlyAsTimeIsAdvanced) {
  ManualScheduler s;
  std::string log;
  s.after(30ms, nullptr, [&] { log += "c"; });
  s.after(10ms, nullptr, [&] { log += "a"; });
  s.after(10ms, nullptr, [&] { log += "b"; });  // same time: in the order given
  // Even a delay of 0 runs nothing inside the call; the job waits for runDue or advance.
  s.after(0ms, nullptr, [&] { log += "0"; });
  EXPECT_EQ(log, "");
  s.runDue();
  EXPECT_EQ(log, "0");
  s.advance(9ms);
  EXPECT_EQ(log, "0");
  // 9 + 1 = 10 ms: a job runs at the very moment it falls due.
  s.advance(1ms);
  EXPECT_EQ(log, "0ab");
  EXPECT_EQ(s.now(), 10ms);
  s.advance(100ms);
  EXPECT_EQ(log, "0abc");
  EXPECT_EQ(s.pending(), 0u);
}

TEST(ManualScheduler, RepeatsOncePerIntervalAndStopsWhenCancelled) {
  ManualScheduler s;
  int ticks = 0;
  vc::kit::TimerId id = s.every(25ms, nullptr, [&] { ++ticks; });
  s.advance(1000ms);
  // 1000 / 25 = 40, with the tick due at exactly 1000 ms included.
  EXPECT_EQ(ticks, 40);
  s.cancel(id);
  s.advance(1000ms);
  EXPECT_EQ(ticks, 40);
  s.cancel(id);  // twice is harmless
}

TEST(ManualScheduler, JobsScheduledByJobsRunWhenTheyFallDueWithinTheAdvance) {
  ManualScheduler s;
  std::vector<long> at;
  s.after(10ms, nullptr, [&] {
    at.push_back(long(s.now().count()));
    s.after(10ms, nullptr, [&] { at.push_back(long(s.now().count())); });
  });
  // In one advance the clock stops at each due time. The first job sees 10 and schedules its
  // follower for 20, not for 10 ms after the end at 25.
  s.advance(25ms);
  EXPECT_EQ(at, (std::vector<long>{10, 20}));
}

TEST(ManualScheduler, AJobWhoseContextHasGoneIsDropped) {
  ManualScheduler s;
  auto context = std::make_unique<QObject>();
  int ran = 0;
  s.after(10ms, context.get(), [&] { ++ran; });
  s.every(10ms, context.get(), [&] { ++ran; });
  context.reset();
  s.advance(100ms);
  EXPECT_EQ(ran, 0);
  // The repeating job must be dropped as well, or it would stay pending for good.
  EXPECT_EQ(s.pending(), 0u);
}

TEST(ManualScheduler, DelayedPerformsAreCancelledByTargetAndSelector) {
  ManualScheduler s;
  QObject a, b;
  std::string log;
  s.perform(&a, "fadeOut", 1500ms, [&] { log += "a"; });
  s.perform(&a, "fadeOut", 1500ms, [&] { log += "A"; });
  s.perform(&a, "other", 1500ms, [&] { log += "o"; });
  s.perform(&b, "fadeOut", 1500ms, [&] { log += "b"; });
  // A second perform with the same target and selector adds to the first and does not replace it.
  EXPECT_EQ(s.pendingPerforms(&a, "fadeOut"), 2);
  s.cancelPerforms(&a, "fadeOut");
  EXPECT_EQ(s.pendingPerforms(&a, "fadeOut"), 0);
  s.advance(2s);
  // Cancelling needs both to match: "o" has another selector and "b" another target. They fall due
  // together and run in the order given.
  EXPECT_EQ(log, "ob");
  EXPECT_EQ(s.pendingPerforms(&b, "fadeOut"), 0);  // ran, so no longer pending
}

TEST(ScheduledTimer, StopsItsTimerWhenItGoesAway) {
  // Made first, since the timers below are given no scheduler and must run on this one.
  vc::kit::ScopedManualScheduler s;
  int ran = 0;
  {
    vc::kit::ScheduledTimer t;
    t.startRepeating(10ms, nullptr, [&] { ++ran; });
    s.advance(30ms);
    EXPECT_TRUE(t.isActive());
  }
  // The timer went out of scope after ticks at 10, 20 and 30 ms, so another 30 ms must leave the
  // count at 3.
  s.advance(30ms);
  EXPECT_EQ(ran, 3);
  vc::kit::ScheduledTimer once;
  once.startOnce(10ms, nullptr, [&] { ++ran; });
  s.advance(10ms);
  EXPECT_FALSE(once.isActive());
  EXPECT_EQ(ran, 4);
}

TEST(QtScheduler, RunsOnTheEventLoopAndDropsCancelledAndOrphanedJobs) {
  vc::kit::QtScheduler s;
  int once = 0, cancelled = 0, orphaned = 0, repeated = 0;
  s.after(0ms, nullptr, [&] { ++once; });
  EXPECT_EQ(once, 0);  // never inside the call
  vc::kit::TimerId id = s.after(5ms, nullptr, [&] { ++cancelled; });
  s.cancel(id);
  auto context = std::make_unique<QObject>();
  s.after(5ms, context.get(), [&] { ++orphaned; });
  context.reset();
  vc::kit::TimerId tick = s.every(5ms, nullptr, [&] { ++repeated; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return repeated >= 3; }, 2000));
  s.cancel(tick);
  // Read straight after the cancel on the same thread, so no tick can slip in between.
  int seen = repeated;
  QTest::qWait(30);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(orphaned, 0);
  EXPECT_EQ(repeated, seen);
}

}  // namespace
