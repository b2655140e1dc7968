/*
 * Pins down how a task reports to the interface and how its run starts and ends, using gtest.
 * FuncTask turns a lambda into a task, and UiLog attaches to it and records the values, texts and
 * ids that reach the callbacks. The latch tests send reports without a run and read the log at
 * once; tests that report from inside ExecuteSync wait for the final value first, since such
 * reports are queued and may arrive after the call returns. The last tests follow IsRunning and
 * WaitUntilEnded from the start until the task's last holder lets go.
 */
#include "FuncLayer/Task/ITask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Platform/SystemLog.h"
#include "support/Countdown.h"
#include "support/FakeProgressClock.h"

namespace {

using vctest::Countdown;
using vctest::FakeProgressClock;

bool IsFinal(int64_t value) { return value == 100 || value < 0; }

// A task whose work is a function given by the test.
class FuncTask : public ITask {
 public:
  // A null function counts as work that succeeds at once, so tests that just send reports need no
  // lambda.
  explicit FuncTask(std::function<bool(FuncTask&)> work = nullptr)
      : ITask(std::make_shared<FakeProgressClock>()), work_(std::move(work)) {}
  bool TaskFunc() override { return work_ ? work_(*this) : true; }
  CTaskProgress& Progress() { return *m_progress; }

 private:
  std::function<bool(FuncTask&)> work_;
};

// What the interface receives, with a countdown on the first final value.
// The callbacks share the log, so a delivery that is still running when the
// test ends never touches a log that is gone.
class UiLog : public std::enable_shared_from_this<UiLog> {
 public:
  // Both callbacks hold the shared pointer, so the log must already be owned by one when this is
  // called, or shared_from_this throws. Attach before the task runs, as reports sent earlier are
  // not recorded.
  void Attach(ITask& task) {
    std::shared_ptr<UiLog> self = shared_from_this();
    task.SetUiCallabck([self](TASK_PROGRESSTYPE, uint64_t id, int64_t value, uint32_t) { self->Add(id, value); });
    task.SetUiCallback2([self](TASK_PROGRESSTYPE, uint64_t id, int64_t value, uint32_t, const char* info) {
      self->Add(id, value, info);
    });
  }
  std::vector<int64_t> Values() const {
    std::lock_guard lock(m_);
    return values_;
  }
  std::vector<std::string> Infos() const {
    std::lock_guard lock(m_);
    return infos_;
  }
  std::set<uint64_t> Ids() const {
    std::lock_guard lock(m_);
    return ids_;
  }
  bool WaitForFinal() { return final_.waitFor(); }

 private:
  void Add(uint64_t id, int64_t value, const char* info = nullptr) {
    {
      // Values are stored under the lock before the countdown fires below, so whoever returns from
      // WaitForFinal finds the final value in Values().
      std::lock_guard lock(m_);
      values_.push_back(value);
      ids_.insert(id);
      if (info) infos_.emplace_back(info);
    }
    if (IsFinal(value)) final_.countDown();
  }
  mutable std::mutex m_;
  std::vector<int64_t> values_;
  std::vector<std::string> infos_;
  std::set<uint64_t> ids_;
  Countdown final_{1};
};

// ---- the end latch ----

struct LatchCase {
  std::vector<int32_t> sent;
  std::vector<int64_t> received;
};

void PrintTo(const LatchCase& c, std::ostream* os) {
  for (int32_t v : c.sent) *os << v << ' ';
}

class EndLatch : public ::testing::TestWithParam<LatchCase> {};

// The log is read without any wait, so the test also requires that a report sent outside a run has
// been delivered when the call returns.
TEST_P(EndLatch, LetsTheFirstFinalReportThroughAndNothingAfter) {
  auto task = std::make_shared<FuncTask>();
  auto ui = std::make_shared<UiLog>();
  ui->Attach(*task);
  for (int32_t v : GetParam().sent) task->SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, v, 0);
  EXPECT_EQ(ui->Values(), GetParam().received);
}

// The row {50, 100, 60} expects 60 to be dropped after the 100, while {0, 99, 99} expects both
// 99s: equal values are not merged, and it takes 100 or a negative value to close the latch.
INSTANTIATE_TEST_SUITE_P(ITask, EndLatch,
                         ::testing::Values(LatchCase{{50, 100, 60}, {50, 100}},
                                           LatchCase{{50, -17235990, 100}, {50, -17235990}},
                                           LatchCase{{-1, -2}, {-1}}, LatchCase{{100, -5, 100}, {100}},
                                           LatchCase{{0, 99, 99}, {0, 99, 99}}));

TEST(ITask, FailureCodeArrivesWidenedWithItsSignAndTheTaskId) {
  auto task = std::make_shared<FuncTask>();
  auto ui = std::make_shared<UiLog>();
  ui->Attach(*task);
  // 0xFEF8FFEA read as a signed 32-bit number is -17235990. Widening it without the sign would
  // give 4277731306, which IsFinal would not take for a failure.
  task->Progress().SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, static_cast<int>(0xFEF8FFEAu), 0);
  EXPECT_EQ(ui->Values(), (std::vector<int64_t>{-17235990}));
  EXPECT_EQ(ui->Ids(), (std::set<uint64_t>{task->GetTaskId()}));
}

// The final value is sent while nobody listens, yet it must still close the latch: a log attached
// afterwards receives neither 50 nor -3, by either road.
TEST(ITask, LatchesWithoutAnAttachedCallback) {
  auto task = std::make_shared<FuncTask>();
  task->Progress().SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 100, 0);
  auto ui = std::make_shared<UiLog>();
  ui->Attach(*task);
  task->SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, 50, 0);
  task->SetAbsoluteValueToUi2(TASK_PROGRESSTYPE_ABSOLUTE, -3, 0, "late");
  EXPECT_TRUE(ui->Values().empty());
}

TEST(ITask, TextAndValueRoadsShareTheLatch) {
  auto task = std::make_shared<FuncTask>();
  auto ui = std::make_shared<UiLog>();
  ui->Attach(*task);
  task->SetAbsoluteValueToUi2(TASK_PROGRESSTYPE_ABSOLUTE, 100, 0, "done");
  task->SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, 50, 0);
  EXPECT_EQ(ui->Values(), (std::vector<int64_t>{100}));
  EXPECT_EQ(ui->Infos(), (std::vector<std::string>{"done"}));
}

TEST(ITask, LiveTasksHaveDistinctNonZeroIds) {
  std::vector<std::shared_ptr<FuncTask>> tasks;
  std::set<uint64_t> ids;
  for (int i = 0; i < 50; ++i) {
    tasks.push_back(std::make_shared<FuncTask>());
    ids.insert(tasks.back()->GetTaskId());
  }
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_EQ(ids.count(0), 0u);
}

// ---- running ----

TEST(ITask, ExecuteSyncReturnsTheWorkResult) {
  for (bool result : {true, false}) {
    auto task = std::make_shared<FuncTask>([result](FuncTask&) { return result; });
    EXPECT_EQ(task->ExecuteSync(), result);
  }
}

TEST(ITask, ExecuteReturnsTrueAndItsThreadKeepsTheTaskAlive) {
  // The task's thread uses these after the owner has let go; the wait at the end keeps them in
  // scope until the destructor has run.
  Countdown started(1), release(1), destroyed(1);
  struct Probe : FuncTask {
    using FuncTask::FuncTask;
    // Must be set before the last owner lets go, as the destructor uses it without a null check.
    Countdown* destroyed = nullptr;
    ~Probe() override { destroyed->countDown(); }
  };
  auto task = std::make_shared<Probe>([&](FuncTask&) {
    started.countDown();
    release.waitFor();
    return false;
  });
  task->destroyed = &destroyed;
  EXPECT_TRUE(task->Execute());
  ASSERT_TRUE(started.waitFor());
  task.reset();  // the owner lets go while the work still runs
  release.countDown();
  EXPECT_TRUE(destroyed.waitFor());  // released by its own thread once the work returned
}

// Lets go of the task and waits until its last owner (maybe its own
// thread, once the work has returned) has let go too.
template <class T>
bool ReleaseAndWait(std::shared_ptr<T>& task) {
  std::weak_ptr<T> weak = task;
  task.reset();
  // Polls for about 2000 x 5 ms = 10 s, so a task that is never released gives false instead of a
  // hang.
  for (int i = 0; i < 2000 && !weak.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return weak.expired();
}

// A second start, by either road and from any thread, answers false and runs
// nothing: two runs would share the task's fields and only one of their
// final values would reach the interface.
TEST(ITask, StartsOnce) {
  enum class Road { Thread, Sync };
  const std::pair<Road, Road> cases[] = {
      {Road::Thread, Road::Thread}, {Road::Thread, Road::Sync}, {Road::Sync, Road::Thread}, {Road::Sync, Road::Sync}};
  for (const auto& [first, second] : cases) {
    std::atomic<int> runs{0};
    Countdown ran(1);
    auto task = std::make_shared<FuncTask>([&](FuncTask&) {
      ++runs;
      ran.countDown();
      return true;
    });
    auto start = [&task](Road road) { return road == Road::Thread ? task->Execute() : task->ExecuteSync(); };
    EXPECT_TRUE(start(first));
    ASSERT_TRUE(ran.waitFor());
    // The first run may still be going or may have ended by now, since `ran` fires inside the
    // work; a second start is refused in both states.
    EXPECT_FALSE(start(second));
    // The work refers to `runs` and `ran` of this round, so the task has to be gone before the
    // round ends.
    ASSERT_TRUE(ReleaseAndWait(task));
    EXPECT_EQ(runs, 1);
  }

  std::atomic<int> runs{0};
  std::atomic<int> accepted{0};
  // ++runs > 0 holds for any run, so ExecuteSync answers true when it ran the work and false when
  // it was refused, and `accepted` counts the starts that won.
  auto task = std::make_shared<FuncTask>([&](FuncTask&) { return ++runs > 0; });
  std::vector<std::thread> starters;
  for (int i = 0; i < 8; ++i) {
    starters.emplace_back([&, i] { accepted += (i % 2 ? task->Execute() : task->ExecuteSync()) ? 1 : 0; });
  }
  for (auto& t : starters) t.join();
  ASSERT_TRUE(ReleaseAndWait(task));
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(runs, 1);
}

TEST(ITask, WritesItsAddressAndTheStartingThreadToTheSystemLog) {
  vc::SystemLog::Capture log;
  auto task = std::make_shared<FuncTask>();
  EXPECT_TRUE(log.contains("obj address:0x"));
  task->Execute();
  EXPECT_TRUE(log.contains("主线程："));
}

TEST(ITask, ExecuteRefusesATaskNotOwnedBySharedPtr) {
  bool ran = false;
  // A task on the stack has no shared_ptr that its thread could hold on to, so Execute must answer
  // false without calling the work.
  FuncTask task([&](FuncTask&) { return ran = true; });
  EXPECT_FALSE(task.Execute());
  EXPECT_FALSE(ran);
}

// ---- reports from several threads ----

// Each thread sends rising values through the engine and, at a random
// point, a final value: 100 or a failure.
void ReportFromThreads(FuncTask& task, unsigned seed) {
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 6; ++t) {
    threads.emplace_back([&task, t, seed] {
      // Seeds differ between threads and rounds: round 2, thread 3 gets 2 * 31 + 3 = 65. The
      // numbers repeat from one test run to the next, though the interleaving need not.
      std::mt19937 rng(seed * 31 + t);
      // Lies in 0..59, so each of the six threads sends exactly one final value. The rising values
      // stay below 100 and never count as final.
      int finalAt = static_cast<int>(rng() % 60);
      for (int i = 0; i < 60; ++i) {
        if (i == finalAt) {
          int value = (rng() % 2) ? 100 : -static_cast<int>(1 + rng() % 1000);
          if (rng() % 2)
            task.Progress().SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, 0);
          else
            task.Progress().SetStageValue(value, 0);
        } else {
          task.Progress().SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, i, 0);
          task.SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, i % 100, 0);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
}

void ExpectOneFinalAtTheEnd(const std::vector<int64_t>& values) {
  ASSERT_FALSE(values.empty());
  size_t finals = 0;
  for (int64_t v : values) finals += IsFinal(v);
  EXPECT_EQ(finals, 1u);
  EXPECT_TRUE(IsFinal(values.back()));
}

TEST(ITask, ExactlyOneFinalReportFromManyThreads) {
  for (unsigned round = 0; round < 30; ++round) {
    auto task = std::make_shared<FuncTask>();
    auto ui = std::make_shared<UiLog>();
    ui->Attach(*task);
    ReportFromThreads(*task, round);
    ExpectOneFinalAtTheEnd(ui->Values());
  }
}

TEST(ITask, ExactlyOneFinalReportFromManyThreadsWhenRunSynchronously) {
  for (unsigned round = 0; round < 30; ++round) {
    auto ui = std::make_shared<UiLog>();
    {
      // The work gets the task as an argument; capturing the shared_ptr instead would make the
      // task own itself and never be freed.
      auto task = std::make_shared<FuncTask>([round](FuncTask& self) {
        ReportFromThreads(self, round);
        return true;
      });
      ui->Attach(*task);
      EXPECT_TRUE(task->ExecuteSync());
    }  // reports still queued keep the task until they have run
    ASSERT_TRUE(ui->WaitForFinal());
    ExpectOneFinalAtTheEnd(ui->Values());
  }
}

TEST(ITask, ExecuteSyncDeliversReportsInOrder) {
  auto ui = std::make_shared<UiLog>();
  auto task = std::make_shared<FuncTask>([](FuncTask& self) {
    for (int v = 0; v <= 100; ++v) self.SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, v, 0);
    return true;
  });
  ui->Attach(*task);
  task->ExecuteSync();
  ASSERT_TRUE(ui->WaitForFinal());
  std::vector<int64_t> expected;
  for (int v = 0; v <= 100; ++v) expected.push_back(v);
  EXPECT_EQ(ui->Values(), expected);
}

TEST(ITask, QueuedTextReportCarriesItsOwnCopy) {
  auto ui = std::make_shared<UiLog>();
  auto task = std::make_shared<FuncTask>([](FuncTask& self) {
    std::string text = "copying";
    self.SetAbsoluteValueToUi2(TASK_PROGRESSTYPE_ABSOLUTE, 100, 0, text.c_str());
    // By the time the queued report is delivered, this buffer may hold other text or be gone, so a
    // stored pointer instead of a copy could not be relied on to give "copying".
    text.assign("overwritten");
    return true;
  });
  ui->Attach(*task);
  task->ExecuteSync();
  ASSERT_TRUE(ui->WaitForFinal());
  EXPECT_EQ(ui->Infos(), (std::vector<std::string>{"copying"}));
}

}  // namespace

TEST(ITaskRunTest, WaitUntilEndedFollowsTaskFunc) {
  std::atomic<bool> release{false};
  auto task = std::make_shared<FuncTask>([&release](FuncTask&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  });
  EXPECT_FALSE(task->IsRunning());
  EXPECT_TRUE(task->WaitUntilEnded(std::chrono::milliseconds(0)));
  ASSERT_TRUE(task->Execute());
  EXPECT_TRUE(task->IsRunning());  // counted before the thread starts
  EXPECT_FALSE(task->WaitUntilEnded(std::chrono::milliseconds(30)));
  release = true;
  EXPECT_TRUE(task->WaitUntilEnded(std::chrono::seconds(30)));
  EXPECT_FALSE(task->IsRunning());

  // A synchronous run counts while it runs, seen from another thread.
  std::atomic<bool> seenRunning{false};
  auto sync = std::make_shared<FuncTask>([&seenRunning](FuncTask& self) {
    std::thread probe([&] { seenRunning = self.IsRunning(); });
    probe.join();
    return true;
  });
  EXPECT_TRUE(sync->ExecuteSync());
  EXPECT_TRUE(seenRunning);
  EXPECT_FALSE(sync->IsRunning());
}

// A task is still at work while anything of it runs: the delivery of its
// queued reports, its thread until it has let go of the task, a hold handed
// to an engine's thread. Whoever waits for it is then its last owner.
TEST(ITaskRunTest, RunsUntilEveryHolderHasLetGo) {
  Countdown delivering(1), release(1);
  auto sync = std::make_shared<FuncTask>([](FuncTask& self) {
    self.SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, 100, 0);
    return true;
  });
  sync->SetUiCallabck([&](TASK_PROGRESSTYPE, uint64_t, int64_t, uint32_t) {
    delivering.countDown();
    release.waitFor();  // the interface is slow to take the report
  });
  EXPECT_TRUE(sync->ExecuteSync());
  // From here the work has returned but its report is stuck in the callback, so IsRunning must
  // stay true until `release` fires.
  ASSERT_TRUE(delivering.waitFor());
  EXPECT_TRUE(sync->IsRunning());
  EXPECT_FALSE(sync->WaitUntilEnded(std::chrono::milliseconds(30)));
  release.countDown();
  EXPECT_TRUE(sync->WaitUntilEnded(std::chrono::seconds(30)));
  // One owner is left, the local pointer: neither the queue nor a thread may still hold the task
  // once the wait has ended.
  EXPECT_EQ(sync.use_count(), 1);

  auto threaded = std::make_shared<FuncTask>();
  ASSERT_TRUE(threaded->Execute());
  threaded->WaitUntilEnded();
  EXPECT_EQ(threaded.use_count(), 1);

  struct Engine : FuncTask {
    using FuncTask::FuncTask;
    using FuncTask::HoldRunning;
  };
  auto held = std::make_shared<Engine>();
  std::shared_ptr<void> hold = held->HoldRunning();
  EXPECT_TRUE(held->IsRunning());
  // The hold moves into the thread and is given up there; join makes sure that has happened before
  // IsRunning is read.
  std::thread([hold = std::move(hold)] {}).join();
  EXPECT_FALSE(held->IsRunning());
}
