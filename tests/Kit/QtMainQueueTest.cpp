/*
 * Posts work from a std::thread and lets the test's event loop run it on the main thread, checking
 * order, thread and the loss of the target.
 */
#include "Kit/QtMainQueue.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(QtMainQueue, JobsPostedFromAWorkerRunOnTheMainThreadInOrder) {
  vc::kit::QtMainQueue queue;
  std::vector<int> ran;
  bool onMain = true;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      // i is captured by value because the loop has moved on by the time the job runs.
      queue.post([&, i] {
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        ran.push_back(i);
      });
    }
  });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }, 2000));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(onMain);
}

TEST(QtMainQueue, AResultForAScreenThatHasGoneIsDropped) {
  auto screen = std::make_unique<QObject>();
  int landed = 0;
  std::thread worker([&, target = screen.get()] { vc::kit::postToMain(target, [&] { ++landed; }); });
  // Joined before the reset, so the job is posted while its target is still alive.
  worker.join();
  screen.reset();
  QTest::qWait(20);
  EXPECT_EQ(landed, 0);
}

}  // namespace
