/*
 * Counts work in and out of a group and checks what happens when the count returns to zero:
 * waiters wake, and each registered notify is queued once. ManualMainQueue runs jobs only when
 * drained, so pending() can tell a job not yet queued from one not yet run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Dispatch.h"
#include "support/Countdown.h"

using namespace std::chrono_literals;

namespace vc {
namespace {

TEST(Group, NotifyRunsOncePerZeroCrossingForNotifiesRegisteredBeforeIt) {
  ManualMainQueue main;
  Group group;
  std::string ran;
  // Each job appends its letter, so the string records both how often and in which order the jobs
  // ran.
  auto mark = [&](char c) { return [&ran, c] { ran += c; }; };

  group.notify(main, mark('a'));  // count is zero: queued at once
  EXPECT_EQ(main.drain(), 1u);

  group.enter();
  // The count goes 1, 2, 1, 0. Both 'b' and 'c' wait for the zero, although they were registered
  // at different counts.
  group.notify(main, mark('b'));
  group.enter();
  group.notify(main, mark('c'));
  group.leave();
  EXPECT_EQ(main.pending(), 0u);  // still one inside
  group.leave();
  EXPECT_EQ(main.drain(), 2u);
  EXPECT_EQ(ran, "abc");

  group.enter();
  group.leave();  // b and c do not run again
  EXPECT_EQ(main.pending(), 0u);

  group.leave();  // unmatched: ignored, the count stays at zero
  group.enter();
  group.notify(main, mark('d'));
  EXPECT_EQ(main.pending(), 0u);
  group.leave();
  main.drain();
  EXPECT_EQ(ran, "abcd");
}

TEST(Group, WaitTimesOutWhileEnteredAndWakesOnTheLastLeave) {
  Group group;
  group.enter();
  EXPECT_FALSE(group.wait(1ms));
  std::atomic<bool> waited{false};
  // The leave below may come before or after this wait begins; the result is true either way.
  std::thread waiter([&] { waited = group.wait(); });
  group.leave();
  waiter.join();
  EXPECT_TRUE(waited);
  EXPECT_TRUE(group.wait(0ms));
}

TEST(Group, AsyncCountsJobsOnAPoolAndNotifiesTheMainQueue) {
  ConcurrentQueue pool(4);
  ManualMainQueue main;
  Group group;
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) group.async(pool, [&] { ++ran; });
  int seenByNotify = -1;
  group.notify(main, [&] { seenByNotify = ran.load(); });
  EXPECT_TRUE(group.wait(20s));
  EXPECT_EQ(ran.load(), 100);
  EXPECT_EQ(main.drainFor(20s), 1u);
  EXPECT_EQ(seenByNotify, 100);
}

}  // namespace
}  // namespace vc
