/*
 * Jobs posted to the queue from other threads wait until drain or drainFor runs them on the
 * calling thread, and each call returns how many it ran. The last test swaps Dispatch's main queue
 * and puts the old one back.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/Dispatch.h"

using namespace std::chrono_literals;

namespace vc {
namespace {

TEST(ManualMainQueue, DrainRunsPostsFromManyThreadsAndTheJobsTheyPost) {
  ManualMainQueue main;
  int ran = 0;  // only the draining thread touches it
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 50; ++i) main.post([&] {
          ++ran;
          main.post([&] { ++ran; });
        });
    });
  }
  for (auto& t : posters) t.join();
  EXPECT_EQ(main.pending(), 200u);
  // The 200 waiting jobs each post one more as they run, and the same call must reach those too:
  // 200 + 200 = 400.
  EXPECT_EQ(main.drain(), 400u);
  EXPECT_EQ(ran, 400);
  EXPECT_EQ(main.pending(), 0u);
}

TEST(ManualMainQueue, DrainForWaitsForAPostAndGivesUpWhenNoneComes) {
  ManualMainQueue main;
  EXPECT_EQ(main.drainFor(1ms), 0u);
  bool ran = false;
  std::thread poster([&] { main.post([&] { ran = true; }); });
  EXPECT_EQ(main.drainFor(20s), 1u);
  poster.join();
  EXPECT_TRUE(ran);
}

TEST(Dispatch, MainQueueIsWhatWasSet) {
  ManualMainQueue main;
  MainQueue* before = Dispatch::main();
  Dispatch::setMain(&main);
  EXPECT_EQ(Dispatch::main(), &main);
  // Must come before main goes out of scope, or Dispatch would be left pointing at a dead queue.
  Dispatch::setMain(before);
}

}  // namespace
}  // namespace vc
