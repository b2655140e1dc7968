// The system clone engine's reading of the restore tool's progress, and its
// stop before anything ran. (The whole run is in SystemCloneMacsimTest.)
#include "FuncLayer/LibOsClone/OsClone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "FuncLayer/Task/CTaskProgress.h"
#include "FuncLayer/ScriptedTools.h"
#include "support/FakeProgressClock.h"

namespace {

struct Reports {
  CTaskProgress progress{100, std::make_shared<vctest::TickingProgressClock>()};
  std::vector<std::pair<int32_t, uint32_t>> values;
  Reports() {
    progress.SetCallback(nullptr, [this](void*, TASK_PROGRESSTYPE, int32_t v, uint32_t c) { values.push_back({v, c}); });
  }
};

TEST(OsClone, RestoreProgressMovesThroughTwoPasses) {
  Reports reports;
  OsClone engine;
  engine.initEnvironment(&reports.progress);
  engine.stopOSClone();                 // so that the start runs nothing
  engine.startOSClone("/dev/disk9");    // the first pass begins
  engine.parseRestoreOutput("XSTA\tstart\n");
  engine.parseRestoreOutput("PINF");                    // no percentage
  engine.parseRestoreOutput("PINF\t37\t100\trestore\n");  // first pass: 0.4 x 37 + 10
  engine.parseRestoreOutput("PINF 60\nstop replicate\n");  // the second pass begins in this chunk
  engine.parseRestoreOutput("PINF x\n");                 // not a number: 0
  engine.parseRestoreOutput("PINF\t100\t100\trestore\n");
  const std::vector<std::pair<int32_t, uint32_t>> expected = {
      {24, OsClone::kStageRestore}, {74, OsClone::kStageRestore}, {90, OsClone::kStageRestore}};
  std::vector<std::pair<int32_t, uint32_t>> restore;
  for (const auto& r : reports.values) {
    if (r.second == OsClone::kStageRestore) restore.push_back(r);
  }
  EXPECT_EQ(restore, expected);
}

TEST(OsClone, AStopBeforeTheStartRunsNothing) {
  Reports reports;
  OsClone engine;
  engine.initEnvironment(&reports.progress);
  engine.stopOSClone();
  EXPECT_TRUE(engine.startOSClone("/dev/disk9"));
  engine.stopOSClone();
  ASSERT_FALSE(reports.values.empty());
  EXPECT_EQ(reports.values.front(), (std::pair<int32_t, uint32_t>{static_cast<int32_t>(OsClone::kCanceled), 0}));
}

// Destroying the engine while its run waits between the erase and the
// restore (what making another task does to a running system clone) stops
// the wait and returns.
TEST(OsClone, DestroyedDuringItsPauseItStopsAndReturns) {
  vctest::ScriptedTools tools;
  tools.add("diskutil", "echo 'Finished erase on disk9'");
  Reports reports;
  std::atomic<bool> erased{false};
  reports.progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t v, uint32_t c) {
    if (v == 10 && c == OsClone::kStageErase) erased = true;
  });
  OsCloneEnvironment env;
  env.restoreDelay = std::chrono::hours(1);
  auto* engine = new OsClone(env);
  engine->initEnvironment(&reports.progress);
  engine->startOSClone("/dev/disk9");
  for (int i = 0; i < 2000 && !erased; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(erased);
  std::packaged_task<void()> destroy([engine] { delete engine; });
  std::future<void> done = destroy.get_future();
  std::thread destroyer(std::move(destroy));
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    destroyer.detach();  // it holds the engine's lock for good
    FAIL() << "the destruction waits for ever";
  }
  destroyer.join();
}

}  // namespace
