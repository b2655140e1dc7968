// Every disk and volume task ends with exactly one final value, whatever
// happens inside it; the reveal tasks report 100 even when the file viewer
// fails.
#include <gtest/gtest.h>

#include <stdexcept>

#include "LogicalLayer/TaskModule/DiskManEject.h"
#include "LogicalLayer/TaskModule/DiskManOpen.h"
#include "LogicalLayer/TaskModule/DiskManVolumeErase.h"
#include "LogicalLayer/TaskModule/DiskManVolumeMount.h"
#include "LogicalLayer/TaskModule/DiskManVolumeOpen.h"
#include "LogicalLayer/TaskModule/DiskManVolumeRename.h"
#include "LogicalLayer/TaskModule/DiskManVolumeUnMount.h"
#include "ProgressLog.h"
#include "support/TempDir.h"

namespace {

// A file viewer that refuses everything.
class BrokenWorkspace : public vc::Workspace {
 public:
  bool revealFile(const std::string&) override { return false; }
  bool openFile(const std::string&) override { return false; }
};

// Both factories throw where a task would get its operation object, so no real disk or volume
// operation can come out of this environment. The two exception types differ on purpose of
// coverage: std::bad_alloc is not a std::runtime_error, so a handler for the latter alone would
// let it through.
DiskTaskEnvironment throwingEnvironment() {
  DiskTaskEnvironment env;
  // Returns at once, so a delay a task asks for here costs the test no time.
  env.wait = [](std::chrono::milliseconds) {};
  env.volumeOps = []() -> std::unique_ptr<TwkVolumeOp> { throw std::runtime_error("no volume operations"); };
  env.diskOps = []() -> std::unique_ptr<TwkDiskOp> { throw std::bad_alloc(); };
  return env;
}

// Runs one task and returns its final value. The callback is set before Execute so that even an
// immediate report lands in the log. Exactly one report is expected, which also rules out progress
// values ahead of the final one.
int64_t runToEnd(const std::shared_ptr<DiskManTask>& task) {
  vctest::ProgressLog log;
  task->SetUiCallabck(log.callback());
  EXPECT_TRUE(task->Execute());
  const int64_t value = log.waitFinal();
  EXPECT_EQ(log.reports().size(), 1u);
  return value;
}

TEST(DiskTaskEndTest, AnExceptionEndsTheTaskWithItsCode) {
  const auto env = throwingEnvironment();
  int64_t err = 0;
  // Each task is paired with its own failure code.
  struct Case {
    std::shared_ptr<DiskManTask> task;
    int64_t code;
  } cases[] = {
      {std::make_shared<DiskManEject>(env), DiskManTask::kEjectFailed},
      {std::make_shared<DiskManVolumeMount>(env), DiskManTask::kMountFailed},
      {std::make_shared<DiskManVolumeUnMount>(env), DiskManTask::kUnmountFailed},
      {std::make_shared<DiskManVolumeRename>(env), DiskManTask::kRenameFailed},
      {std::make_shared<DiskManVolumeErase>(env), DiskManTask::kEraseFailed},
  };
  for (auto& c : cases) {
    // The result and err go unchecked here; only the value that ends the run counts.
    c.task->AddParameters(0, "disk9s1", &err);
    EXPECT_EQ(runToEnd(c.task), c.code);
  }
}

// Revealing a disk's volumes stays quiet when the viewer fails; opening one volume says so.
TEST(DiskTaskEndTest, AVolumeOpenThatTheViewerFailsSaysSo) {
  vctest::TempDir dir;
  BrokenWorkspace viewer;
  DiskTaskEnvironment env;
  // The environment holds a plain pointer, so the viewer is declared before the tasks and outlives
  // them.
  env.workspace = &viewer;
  int64_t err = 0;
  auto open = std::make_shared<DiskManOpen>(env);
  ASSERT_TRUE(open->AddParameters(0, std::vector<std::string>{dir.path()}, &err));
  EXPECT_EQ(runToEnd(open), 100);
  auto volume = std::make_shared<DiskManVolumeOpen>(env);
  ASSERT_TRUE(volume->AddParameters(0, dir.path(), &err));
  const int64_t end = runToEnd(volume);
  // Either code passes, but 100 does not.
  EXPECT_TRUE(end == DiskManTask::kOpenFailed || end == DiskManTask::kNoOpener) << end;
  // DiskManOpen accepted this same one-element list above.
  EXPECT_FALSE(volume->AddParameters(0, std::vector<std::string>{dir.path()}, &err));  // a list is no mount point
  EXPECT_EQ(err, DiskManTask::kNoMountPoint);
}

}  // namespace
