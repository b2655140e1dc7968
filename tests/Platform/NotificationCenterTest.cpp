/*
 * Observers register under a name and hear posts of that name for as long as their ObserverToken
 * holds the registration. post calls the handlers before it returns, on the posting thread, and
 * resetting a token or assigning over it ends delivery. The tests change the set of observers in
 * the middle of a post, post from within a handler, and do both from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NotificationCenter.h"

namespace vc {
namespace {

TEST(NotificationCenter, ObserverRemovingItselfAndALaterObserverDuringAPost) {
  NotificationCenter center;
  std::string calls;
  ObserverToken first, second, third;
  first = center.addObserver("x", [&](const Notification&) {
    calls += 'a';
    // The next line still reads this handler's captures, so the handler must stay alive until its
    // call returns, even though its registration is already gone.
    first.reset();  // itself
    third.reset();  // later in this very post
  });
  second = center.addObserver("x", [&](const Notification&) { calls += 'b'; });
  third = center.addObserver("x", [&](const Notification&) { calls += 'c'; });
  center.post("x");
  // The third observer was registered when the post began, yet is skipped because it was removed
  // before its turn. The second post then adds just one more b.
  EXPECT_EQ(calls, "ab");
  center.post("x");
  EXPECT_EQ(calls, "abb");
}

TEST(NotificationCenter, ObserverAddedDuringAPostHearsOnlyTheNextPost) {
  NotificationCenter center;
  int lateCalls = 0;
  ObserverToken late;
  ObserverToken adder = center.addObserver("x", [&](const Notification&) {
    // Without the check, the second post would assign a new observer over late before the old one
    // had its turn, and lateCalls would stay 0.
    if (!late) late = center.addObserver("x", [&](const Notification&) { ++lateCalls; });
  });
  center.post("x");
  EXPECT_EQ(lateCalls, 0);
  center.post("x");
  EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenter, EmptyNameSeesEveryPostAndUserInfoReadsTyped) {
  NotificationCenter center;
  std::vector<std::string> all;
  const int* count = nullptr;
  int countValue = 0;
  bool wrongTypeIsNull = false;
  auto any = center.addObserver("", [&](const Notification& n) { all.push_back(n.name); });
  auto named = center.addObserver("diskChanged", [&](const Notification& n) {
    // The pointer is used only inside the handler, while the notification exists. The checks after
    // the post look at the copied value.
    count = n.get<int>("count");
    if (count) countValue = *count;
    wrongTypeIsNull = n.get<std::string>("count") == nullptr && n.get<int>("missing") == nullptr;
  });
  center.post("diskChanged", {{"count", 3}});
  center.post("foundBadDisk");
  EXPECT_EQ(all, (std::vector<std::string>{"diskChanged", "foundBadDisk"}));
  EXPECT_EQ(countValue, 3);
  EXPECT_TRUE(wrongTypeIsNull);
}

TEST(NotificationCenter, HandlerMayPostAndNoLockIsHeldWhileItRuns) {
  NotificationCenter center;
  std::string calls;
  auto outer = center.addObserver("outer", [&](const Notification&) {
    calls += '(';
    // The inner post finishes before this handler goes on, hence the i between the brackets. A
    // non-recursive lock held around the call would hang here.
    center.post("inner");
    calls += ')';
  });
  auto inner = center.addObserver("inner", [&](const Notification&) { calls += 'i'; });
  center.post("outer");
  EXPECT_EQ(calls, "(i)");
}

TEST(NotificationCenter, PostsFromSeveralThreadsWhileObserversComeAndGo) {
  NotificationCenter center;
  auto steady = std::make_shared<std::atomic<int>>(0);
  auto token = center.addObserver("tick", [steady](const Notification&) { ++*steady; });
  std::atomic<bool> churning{true};
  std::thread churn([&] {
    while (churning) {
      // Both tokens end with each turn of the loop, so observers keep arriving and leaving while
      // the posters run.
      auto t = center.addObserver("tick", [](const Notification&) {});
      auto all = center.addObserver("", [](const Notification&) {});
    }
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 500; ++i) center.post("tick", {{"i", i}});
    });
  }
  for (auto& t : posters) t.join();
  // Cleared only after the posters are done, so the churn spans all 4 * 500 = 2000 posts.
  churning = false;
  churn.join();
  EXPECT_EQ(steady->load(), 2000);
}

TEST(NotificationCenter, ResetOnAnotherThreadStopsLaterDeliveries) {
  NotificationCenter center;
  auto calls = std::make_shared<std::atomic<int>>(0);  // outlives any call still under way
  auto token = center.addObserver("tick", [calls](const Notification&) { ++*calls; });
  std::atomic<bool> posting{true};
  std::thread poster([&] {
    while (posting) center.post("tick");
  });
  while (calls->load() < 10) std::this_thread::yield();
  token.reset();
  posting = false;
  poster.join();
  // Read after the join: a call already under way at the reset may still have counted, but from
  // here on the number must not move.
  const int afterReset = calls->load();
  center.post("tick");
  EXPECT_EQ(calls->load(), afterReset);
}

TEST(ObserverToken, OutlivesItsCentreAndMoveAssignRemovesTheOldObserver) {
  int firstCalls = 0;
  ObserverToken survivor;
  {
    NotificationCenter center;
    ObserverToken token = center.addObserver("x", [&](const Notification&) { ++firstCalls; });
    // Assigning over the token removes the observer of "x" before the post below, so firstCalls
    // stays 0.
    token = center.addObserver("y", [](const Notification&) {});
    center.post("x");
    survivor = std::move(token);
    EXPECT_FALSE(token);
  }
  EXPECT_EQ(firstCalls, 0);
  survivor.reset();  // the centre is gone: nothing to remove, nothing breaks
  EXPECT_FALSE(survivor);
}

}  // namespace
}  // namespace vc
