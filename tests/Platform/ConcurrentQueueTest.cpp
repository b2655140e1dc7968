/*
 * Drives real worker threads with small jobs and judges them by what they leave behind: a
 * Countdown that reaches zero, an atomic counter, or a list of results. The pool tests cover jobs
 * queued by other jobs, delayed jobs, the idle wait and destruction with work pending. The timer
 * tests hand jobs to a queue that the test drains itself, so their order can be compared exactly.
 * Waits are bounded by a count or a time where the test passes one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/DeadlineTimer.h"
#include "Platform/Dispatch.h"
#include "support/Countdown.h"

using namespace std::chrono_literals;

namespace vc {
namespace {

TEST(ConcurrentQueue, RunsJobsAndTheJobsTheyQueue) {
  ConcurrentQueue pool(4);
  EXPECT_EQ(pool.threadCount(), 4u);
  // 100 outer jobs count down once each and each queues one more that does the same: 100 + 100 =
  // 200.
  vctest::Countdown done(200);
  for (int i = 0; i < 100; ++i) {
    pool.async([&] {
      done.countDown();
      pool.async([&] { done.countDown(); });
    });
  }
  EXPECT_TRUE(done.waitFor());
}

TEST(ConcurrentQueue, DestructorFinishesQueuedWorkBeforeJoining) {
  std::atomic<int> ran{0};
  {
    // The inner scope ends the pool before the counter is read; the counter sits outside because
    // jobs still use it during destruction.
    ConcurrentQueue pool(2);
    for (int i = 0; i < 500; ++i) {
      pool.async([&, i] {
        ++ran;
        if (i % 10 == 0) pool.async([&] { ++ran; });
      });
    }
  }
  // i runs from 0 to 499, so 50 values divide by 10 and queue an extra job.
  EXPECT_EQ(ran.load(), 500 + 50);
}

// What a process waits for before its static objects go: a job still
// running, and the job it queues as it ends.
TEST(ConcurrentQueue, WaitUntilIdleLastsWhileAJobOrTheJobItQueuesRuns) {
  ConcurrentQueue pool(2);
  EXPECT_TRUE(pool.waitUntilIdle(0ms)) << "a new pool is idle";
  vctest::Countdown started(1), release(1);
  std::atomic<int> ran{0};
  pool.async([&] {
    started.countDown();
    release.waitFor();
    // Queued before this job returns, so the pool has no idle gap between the two jobs.
    pool.async([&] { ++ran; });
    ++ran;
  });
  ASSERT_TRUE(started.waitFor());
  EXPECT_FALSE(pool.waitUntilIdle(50ms)) << "a job still runs";
  release.countDown();
  EXPECT_TRUE(pool.waitUntilIdle(20s));
  EXPECT_EQ(ran.load(), 2);
}

TEST(ConcurrentQueue, ShortDelayIsNotHeldUpByALongerOneGivenEarlier) {
  auto far = std::make_shared<int>(0);
  std::weak_ptr<int> farAlive = far;
  std::atomic<bool> farRan{false};
  {
    ConcurrentQueue pool(2);
    // The closure takes the only shared_ptr, so farAlive expires exactly when the pool destroys
    // the job.
    pool.after(1h, [&, far = std::move(far)] { farRan = true; });
    vctest::Countdown near(1);
    pool.after(1ms, [&] { near.countDown(); });
    EXPECT_TRUE(near.waitFor());
  }
  // Destruction did not wait an hour: the pending job was dropped unrun.
  EXPECT_FALSE(farRan);
  EXPECT_TRUE(farAlive.expired());
}

// Deadline order itself is checked without real time in the DeadlineTimer
// tests; here only what holds on a loaded machine: every job runs, none early.
TEST(ConcurrentQueue, AfterRunsEveryJobNoEarlierThanItsDelay) {
  ConcurrentQueue pool(1);
  std::mutex m;
  std::vector<std::pair<Clock::duration, Clock::duration>> ran;  // (delay, waited)
  vctest::Countdown done(4);
  for (auto delay : {150ms, 50ms, 100ms, 0ms}) {
    // Read before the call to after, so the measured wait can't come out shorter than the delay
    // through late timing.
    const auto queued = Clock::now();
    pool.after(delay, [&, delay, queued] {
      std::lock_guard lock(m);
      ran.emplace_back(delay, Clock::now() - queued);
      done.countDown();
    });
  }
  ASSERT_TRUE(done.waitFor());
  ASSERT_EQ(ran.size(), 4u);
  // Each job appends before it counts down, so the list is complete here and needs no lock.
  for (auto [delay, waited] : ran) EXPECT_GE(waited, delay);
}

TEST(DeadlineTimer, HandsOverEarliestFirstAndTiesInScheduleOrder) {
  ManualMainQueue target;
  std::vector<int> order;
  {
    DeadlineTimer timer(target);
    const auto base = Clock::now() + 20ms;
    // The ids are the expected order, listed out of order: 2 and 3 tie at 10ms, 5 and 6 at 30ms.
    const std::pair<int, Clock::duration> plan[] = {
        {5, 30ms}, {2, 10ms}, {1, 0ms}, {3, 10ms}, {4, 20ms}, {6, 30ms}};
    for (auto [id, offset] : plan) timer.schedule(base + offset, [&order, id = id] { order.push_back(id); });
    std::size_t ran = 0;
    for (int tries = 0; ran < 6 && tries < 200; ++tries) ran += target.drainFor(100ms);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(DeadlineTimer, DeadlineAfterSaturates) {
  // Adding the largest duration to the present would overflow, so the result has to stop at the
  // clock's last time point.
  EXPECT_EQ(DeadlineTimer::deadlineAfter(std::chrono::nanoseconds::max()), Clock::time_point::max());
  const auto past = DeadlineTimer::deadlineAfter(-5s);
  EXPECT_LE(past, Clock::now());
}

TEST(Dispatch, GlobalPoolIsOneLivePoolWithAtLeastTwoThreads) {
  ConcurrentQueue& pool = Dispatch::global();
  EXPECT_EQ(&pool, &Dispatch::global());
  EXPECT_GE(pool.threadCount(), 2u);
  vctest::Countdown done(2);
  pool.async([&] { done.countDown(); });
  pool.after(1ms, [&] { done.countDown(); });
  EXPECT_TRUE(done.waitFor());
}

}  // namespace
}  // namespace vc
