/*
 * Checks that Power hands out nonzero, distinct ids and lists an assertion until its id is
 * released, also with many threads and when the id counter wraps. Ids come from create() and go
 * back through release(), which succeeds once; active() shows what is still held. The last test
 * swaps the shared instance.
 */
#include "Platform/Power.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>

namespace {

using vc::Power;
using Kind = Power::Kind;

TEST(PowerTest, AssertionsAreRecordedUntilReleased) {
  Power power;
  const auto idle = power.create(Kind::PreventIdleSleep, "MyAppTaskRunning");
  const auto disk = power.create(Kind::PreventDiskIdle, "MyAppPreventDiskSleep");
  EXPECT_NE(idle, 0u);
  EXPECT_NE(disk, 0u);
  EXPECT_NE(idle, disk);
  using Active = std::vector<std::pair<Power::AssertionId, std::string>>;
  EXPECT_EQ(power.active(), (Active{{idle, "MyAppTaskRunning"}, {disk, "MyAppPreventDiskSleep"}}));

  EXPECT_TRUE(power.release(idle));
  EXPECT_FALSE(power.release(idle));  // twice
  EXPECT_FALSE(power.release(0));
  EXPECT_FALSE(power.release(12345));
  EXPECT_EQ(power.active(), (Active{{disk, "MyAppPreventDiskSleep"}}));
}

TEST(PowerTest, IdsWrapAroundPastZeroAndHeldIds) {
  struct Wrapping : Power {
    void jumpTo(AssertionId id) { next_ = id; }
  } power;
  const auto first = power.create(Kind::PreventDisplaySleep, "held");  // 1
  // After the largest id the counter comes round to 0, which is no valid id, and then to 1, which
  // is still held; create() has to step over both.
  power.jumpTo(std::numeric_limits<Power::AssertionId>::max());
  EXPECT_EQ(power.create(Kind::PreventIdleSleep, "last"), std::numeric_limits<Power::AssertionId>::max());
  const auto wrapped = power.create(Kind::PreventIdleSleep, "wrapped");
  EXPECT_NE(wrapped, 0u);
  EXPECT_NE(wrapped, first);
}

TEST(PowerTest, ManyThreadsGetDistinctIds) {
  Power power;
  constexpr int kThreads = 8, kEach = 200;
  // Sized before the threads start, so a thread can append to its own inner vector without a lock.
  std::vector<std::vector<Power::AssertionId>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ids[t].push_back(power.create(Kind::PreventIdleSleep, "x"));
    });
  }
  for (auto& th : threads) th.join();
  std::set<Power::AssertionId> distinct;
  for (const auto& v : ids) distinct.insert(v.begin(), v.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(distinct.count(0), 0u);

  threads.clear();
  std::atomic<int> released{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (auto id : ids[t]) released += power.release(id);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(released.load(), kThreads * kEach);
  EXPECT_TRUE(power.active().empty());
}

TEST(PowerTest, SharedInstanceCanBeReplaced) {
  Power mine;
  Power::setShared(&mine);
  const auto id = Power::shared().create(Kind::PreventDiskIdle, "test");
  // Reset before mine is destroyed, as shared() would otherwise still refer to it.
  Power::setShared(nullptr);
  EXPECT_EQ(mine.active().size(), 1u);
  // The id came from mine, so the default instance must not know it.
  EXPECT_FALSE(Power::shared().release(id));
}

}  // namespace
