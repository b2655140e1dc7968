#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Dispatch.h"
#include "support/Countdown.h"

namespace vc {
namespace {

// Jobs of one queue touch `log` without a lock: ThreadSanitizer checks that
// each job happens after the one before it.
struct Recorder {
  std::vector<std::pair<int, int>> log;  // (producer, sequence)
  std::atomic<int> inFlight{0};
  std::atomic<int> overlaps{0};
};

TEST(SerialQueue, KeepsEachProducersOrderAndRunsOneJobAtATimeUnderLoad) {
  constexpr int kQueues = 3, kProducers = 4, kJobs = 400;
  ConcurrentQueue pool(4);
  std::vector<Recorder> recorders(kQueues);
  {
    std::vector<std::unique_ptr<SerialQueue>> queues;
    for (int q = 0; q < kQueues; ++q) queues.push_back(std::make_unique<SerialQueue>(&pool));
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < kJobs; ++i) {
          for (int q = 0; q < kQueues; ++q) {
            queues[q]->async([&r = recorders[q], p, i] {
              if (r.inFlight.fetch_add(1) != 0) ++r.overlaps;
              r.log.emplace_back(p, i);
              r.inFlight.fetch_sub(1);
            });
          }
        }
      });
    }
    for (auto& t : producers) t.join();
  }  // each queue's destructor waits for its jobs
  for (auto& r : recorders) {
    EXPECT_EQ(r.overlaps.load(), 0);
    ASSERT_EQ(r.log.size(), std::size_t(kProducers * kJobs));
    std::vector<int> next(kProducers, 0);
    for (auto [p, i] : r.log) EXPECT_EQ(i, next[p]++);
  }
}

TEST(SerialQueue, SyncRunsAfterEverythingQueuedBefore) {
  SerialQueue queue;
  int count = 0;  // touched only by the queue's jobs until sync returns
  for (int i = 0; i < 100; ++i) queue.async([&] { ++count; });
  int seen = -1;
  queue.sync([&] { seen = count; });
  EXPECT_EQ(seen, 100);
}

TEST(SerialQueue, IdleQueueHoldsNoThreadOfItsTarget) {
  ConcurrentQueue pool(1);
  SerialQueue first(&pool), second(&pool);
  vctest::Countdown done(2);
  first.async([&] { done.countDown(); });
  second.async([&] { done.countDown(); });
  EXPECT_TRUE(done.waitFor());
  std::atomic<bool> ranOnPool{false};
  first.sync([] {});
  pool.async([&] { ranOnPool = true; });
  second.sync([] {});  // behind the pool job on the single worker
  EXPECT_TRUE(ranOnPool);
}

TEST(SerialQueue, OwnerReleasedByItsOwnJobDoesNotDeadlockAndLaterJobsStillRun) {
  struct Owner {
    SerialQueue queue;
  };
  auto owner = std::make_shared<Owner>();
  vctest::Countdown released(1), laterRan(1);
  owner->queue.async([keep = owner, &released] { released.waitFor(); });
  owner->queue.async([&] { laterRan.countDown(); });
  owner.reset();  // the first job now holds the last reference
  released.countDown();
  EXPECT_TRUE(laterRan.waitFor());
}

}  // namespace
}  // namespace vc
