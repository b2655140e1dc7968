// The system clone engine's reading of the restore tool's progress, and its
// stop before anything ran. (The whole run is in SystemCloneMacsimTest.)
#include "FuncLayer/LibOsClone/OsClone.h"

#include <gtest/gtest.h>

#include <atomic>

#include "FuncLayer/Task/CTaskProgress.h"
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

}  // namespace
