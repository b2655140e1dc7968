// The task factory: what each type builds and how it is set up, started and
// stopped; types without an engine; scans by id; usage reports.
#include "LogicalLayer/TaskModule/TaskModule.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FakeEngineTasks.h"
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"
#include "ProgressLog.h"
#include "support/Countdown.h"
#include "support/TempDir.h"

using vctest::FakeEngines;
using vctest::ProgressLog;
using vctest::RecordingReports;

namespace {

constexpr uint64_t kNow = 1700000000;

class TaskModuleTest : public ::testing::Test {
 protected:
  TaskModuleTest() : module(environment()) { module.setPgCallback(log.callback()); }

  TaskModule::Environment environment() {
    TaskModule::Environment env;
    env.engines = engines->all();
    env.reports = reports;
    env.clock = [] { return kNow; };
    return env;
  }

  // The record of the fake engine that runs tasks of `type`.
  vctest::RunRecord* recordOf(uint64_t type) const {
    return type == 2    ? &engines->fat->record
           : type == 3  ? &engines->list->record
           : type == 14 ? &engines->nfs->record
                        : &engines->param->record;
  }

  std::shared_ptr<FakeEngines> engines = std::make_shared<FakeEngines>();
  std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();
  ProgressLog log;
  TaskModule module;
};

TEST_F(TaskModuleTest, TypesPastTheTableBuildNothing) {
  const uint64_t id = module.CreateTask(10);
  ASSERT_NE(id, 0u);
  int64_t err = 0;
  EXPECT_EQ(module.CreateTask(17, &err), 0u);
  EXPECT_EQ(module.CreateTask(0xFFFFFFFFFFFFull, &err), 0u);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(module.StartTask(id));
  EXPECT_FALSE(module.StartTask(0));
}

TEST(TaskModuleEnginesTest, EveryEngineTypeIsBuiltIn) {
  TaskModule module;  // no engine factories but the built-in ones
  EXPECT_EQ(TaskModule::kEngineUnavailable, -0x1090002);
  EXPECT_NE(module.CreateTask(7), 0u);  // the disk and volume tasks need no engine
  // The FAT-to-exFAT converter, the installer maker, the BitLocker turn-off, the two clones and the
  // BitLocker mount through the NTFS write service are built in.
  for (int round = 0; round < 2; ++round) {
    for (uint64_t type : {0, 1, 2, 3, 4, 5, 6, 14, 16}) {
      int64_t err = 0;
      EXPECT_NE(module.CreateTask(type, &err), 0u) << type;
      EXPECT_EQ(err, 0) << type;
    }
    module.SetEngines({});
  }
}

TEST_F(TaskModuleTest, EngineTasksGetTheirSetUp) {
  auto device = std::shared_ptr<DeviceModule>(reinterpret_cast<DeviceModule*>(0x10), [](DeviceModule*) {});
  module.SetDeviceModule(device);
  std::string bundle;
  module.setOsInstallBack([&](const std::string& id) { bundle = id; });
  for (uint64_t type : {0, 1, 4, 5, 6}) {
    ASSERT_NE(module.CreateTask(type), 0u);
    EXPECT_EQ(engines->param->deviceSet, type != 6) << type;
    if (type != 6) {
      EXPECT_EQ(engines->param->device, device);
    }
    if (type == 4 || type == 5) {
      ASSERT_TRUE(engines->param->bundleCallback);
      engines->param->bundleCallback("com.example.installer");
      EXPECT_EQ(bundle, "com.example.installer");
    }
  }
  ASSERT_NE(module.CreateTask(2), 0u);
  EXPECT_TRUE(engines->fat->deviceSet);
}

TEST_F(TaskModuleTest, CallersThreadTypesReturnWhenDone) {
  for (uint64_t type : {0, 1, 2, 3, 4, 5, 6, 14}) {
    ProgressLog own;
    module.setPgCallback(own.callback());
    const uint64_t id = module.CreateTask(type);
    ASSERT_NE(id, 0u);
    vctest::RunRecord* record = recordOf(type);
    ASSERT_TRUE(module.StartTask(id)) << type;
    const bool sync = type == 0 || type == 3 || type == 4 || type == 5;
    if (sync) {
      EXPECT_TRUE(record->ran) << type;
      EXPECT_EQ(record->thread, std::this_thread::get_id()) << type;
    }
    EXPECT_EQ(own.waitFinal(), 100) << type;
    EXPECT_EQ(own.finals(), 1) << type;
    if (!sync) {
      EXPECT_NE(record->thread, std::this_thread::get_id()) << type;
    }
  }
}

// A second StartTask of the same task answers false and runs nothing, on
// either road; the start's usage report goes out once.
TEST_F(TaskModuleTest, ATaskStartsOnce) {
  for (uint64_t type : {0, 1, 2, 3, 4, 5, 6, 14}) {
    ProgressLog own;
    module.setPgCallback(own.callback());
    const uint64_t id = module.CreateTask(type);
    ASSERT_NE(id, 0u);
    vctest::RunRecord* record = recordOf(type);
    EXPECT_TRUE(module.StartTask(id)) << type;
    EXPECT_FALSE(module.StartTask(id)) << type;
    EXPECT_EQ(own.waitFinal(), 100) << type;
    EXPECT_FALSE(module.StartTask(id)) << type;
    EXPECT_EQ(record->runs, 1) << type;
    EXPECT_EQ(own.finals(), 1) << type;
  }
  const auto lines = reports->take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "confirm convert " + std::to_string(kNow)), 1);
}

TEST_F(TaskModuleTest, InstallerListDeliversThroughOsInfoBack) {
  int lists = 0;
  module.setOsInfoBack([&](const auto&) { ++lists; });
  const uint64_t id = module.CreateTask(3);
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(log.waitFinal(), 100);
}

TEST_F(TaskModuleTest, CallbackSetAfterCreationIsAttachedAtStart) {
  module.setPgCallback(nullptr);
  const uint64_t id = module.CreateTask(14);  // built without any callback
  ProgressLog late;
  module.setPgCallback(late.callback());
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(late.waitFinal(), 100);
  EXPECT_EQ(late.reports().front().taskId, id);
  EXPECT_TRUE(log.reports().empty());
}

TEST_F(TaskModuleTest, StopReachesTheCurrentTaskOnly) {
  module.CreateTask(1);
  auto first = engines->param;
  module.CreateTask(6);
  module.StopTask();
  EXPECT_FALSE(first->record.stopped);
  EXPECT_TRUE(engines->param->record.stopped);
  module.CreateTask(20);
  module.StopTask();  // no current task
  module.DeleteTask();
}

TEST_F(TaskModuleTest, ScansAreReachedByTheirIdsOnly) {
  vctest::TempDir folder;
  vctest::writeFile(folder / "a.bin", std::string(5000, 'x'));
  const uint64_t id = module.CreateTask(15);
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(module.StartTask(id));
  ProgressLog scan;
  module.SetPgCallbackById(id, [&scan](TASK_PROGRESSTYPE t, uint64_t i, int64_t v, uint32_t c, const char*) {
    scan.callback()(t, i, v, c);
  });
  int64_t err = 0;
  ASSERT_TRUE(module.AddTaskParameterById(45, id, folder.path(), "disk5s1", &err));
  EXPECT_TRUE(module.DiskIsBusy("disk5"));
  ASSERT_TRUE(module.StartTaskById(id));
  EXPECT_EQ(scan.waitFinal(), 100);
  const auto root = module.GetDirInfoById(id, SpaceAnalysisManager::kQueryRoot, 0, 0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->count, 1u);
  EXPECT_NE(module.GetSpaceAnalysisInfoById(id), nullptr);

  // A second scan of the same disk waits until the first released it.
  const uint64_t second = module.CreateTask(15);
  EXPECT_FALSE(module.AddTaskParameterById(45, second, folder.path(), "disk5s2", &err));
  EXPECT_EQ(err, TaskModule::kDiskBusy);
  EXPECT_FALSE(module.AddTaskParameterById(44, second, folder.path(), "disk6s1", &err));
  module.RemoveTaskParameterById(id, "");
  EXPECT_TRUE(module.AddTaskParameterById(45, second, folder.path(), "disk5s2", &err));
  module.ReleaseTaskById(id);
  EXPECT_FALSE(module.GetDirInfoById(id, SpaceAnalysisManager::kQueryRoot, 0, 0));
}

TEST_F(TaskModuleTest, StopTaskStopsEveryScan) {
  vctest::TempDir folder;
  std::vector<std::unique_ptr<ProgressLog>> scans;
  std::vector<uint64_t> ids;
  for (int i = 0; i < 2; ++i) {
    scans.push_back(std::make_unique<ProgressLog>());
    ids.push_back(module.CreateTask(15));
    auto* scan = scans.back().get();
    module.SetPgCallbackById(ids.back(), [scan](TASK_PROGRESSTYPE t, uint64_t i, int64_t v, uint32_t c, const char*) {
      scan->callback()(t, i, v, c);
    });
    ASSERT_TRUE(module.AddTaskParameterById(45, ids.back(), folder.path(), "disk" + std::to_string(20 + i) + "s1", nullptr));
  }
  module.CreateTask(10);
  module.StopTask();  // before the scans start: they end as stopped at once
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(module.StartTaskById(ids[i]));
    EXPECT_EQ(scans[i]->waitFinal(), -0x1080001);
  }
}

namespace {

// A disk clone that runs until it is stopped.
class RunsUntilStopped : public ParameterTask {
 public:
  bool AddParameters(int32_t, const TaskParam&, int64_t*) override { return true; }
  bool TaskFunc() override {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, -1, 0);
    return false;
  }
  void Stop() override { stop = true; }
  std::atomic<bool> stop{false};
};

class StoppableClones : public CloneTaskFactory {
 public:
  std::shared_ptr<ParameterTask> makeSystemClone() override { return last = std::make_shared<RunsUntilStopped>(); }
  std::shared_ptr<ParameterTask> makeDiskClone() override { return last = std::make_shared<RunsUntilStopped>(); }
  std::shared_ptr<RunsUntilStopped> last;
};

// Disk clones that tell on which thread they went; the factory keeps none.
class ClonesThatTellTheirEnd : public CloneTaskFactory {
 public:
  struct Clone : RunsUntilStopped {
    explicit Clone(ClonesThatTellTheirEnd& f) : factory(f) {}
    ~Clone() override {
      factory.destroyedOn = std::this_thread::get_id();
      factory.destroyed.countDown();
    }
    ClonesThatTellTheirEnd& factory;
  };
  std::shared_ptr<ParameterTask> makeSystemClone() override { return nullptr; }
  std::shared_ptr<ParameterTask> makeDiskClone() override { return std::make_shared<Clone>(*this); }
  vctest::Countdown destroyed{1};
  std::thread::id destroyedOn;  // written before `destroyed` counts down
};

}  // namespace

TEST(TaskModuleWaitTest, WaitsForStartedTasksAndScansToEnd) {
  auto clones = std::make_shared<StoppableClones>();
  TaskModule::Environment env;
  env.engines.clone = clones;
  TaskModule module(env);
  EXPECT_FALSE(module.HasRunningWork());
  EXPECT_TRUE(module.WaitForTasksToEnd(std::chrono::milliseconds(0)));

  const uint64_t id = module.CreateTask(1);
  ASSERT_TRUE(module.StartTask(id));
  auto clone = clones->last;
  // A later task takes its place as the current one; the clone still counts.
  module.CreateTask(10);
  EXPECT_TRUE(module.HasRunningWork());
  EXPECT_FALSE(module.WaitForTasksToEnd(std::chrono::milliseconds(30)));
  clone->Stop();
  EXPECT_TRUE(module.WaitForTasksToEnd(std::chrono::seconds(30)));
  EXPECT_FALSE(module.HasRunningWork());

  // A scan started and released still counts until it has ended.
  vctest::TempDir folder;
  for (int i = 0; i < 50; ++i) vctest::writeFile(folder / ("f" + std::to_string(i)), "x");
  const uint64_t scan = module.CreateTask(15);
  ASSERT_TRUE(module.AddTaskParameterById(45, scan, folder.path(), "disk9s1", nullptr));
  ASSERT_TRUE(module.StartTaskById(scan));
  module.ReleaseTaskById(scan);
  module.StopTask();
  EXPECT_TRUE(module.WaitForTasksToEnd(std::chrono::seconds(30)));
  EXPECT_FALSE(module.HasRunningWork());
}

// The module holds what it started until it has wholly ended: a replaced
// task is let go on the module's side once its thread is done, never by that
// thread behind the module's back, whose wait would then miss its last steps.
TEST(TaskModuleWaitTest, AReplacedTaskIsLetGoByTheModuleNotOnItsOwnThread) {
  auto clones = std::make_shared<ClonesThatTellTheirEnd>();
  TaskModule::Environment env;
  env.engines.clone = clones;
  {
    TaskModule module(env);
    ASSERT_TRUE(module.StartTask(module.CreateTask(1)));
    module.StopTask();
    module.CreateTask(10);
    ASSERT_TRUE(module.WaitForTasksToEnd(std::chrono::seconds(30)));
  }
  ASSERT_TRUE(clones->destroyed.waitFor());
  EXPECT_EQ(clones->destroyedOn, std::this_thread::get_id());
}

// A module that goes first stops what still runs and waits for it, so no task
// thread outlives what the module's owner tears down after it.
TEST(TaskModuleWaitTest, AModuleThatGoesStopsItsTasksAndWaitsForThem) {
  auto clones = std::make_shared<StoppableClones>();
  TaskModule::Environment env;
  env.engines.clone = clones;
  auto module = std::make_unique<TaskModule>(env);
  ASSERT_TRUE(module->StartTask(module->CreateTask(1)));
  auto clone = clones->last;
  module->CreateTask(10);
  module.reset();
  EXPECT_FALSE(clone->IsRunning());
  clone->Stop();
  EXPECT_TRUE(clone->WaitUntilEnded(std::chrono::seconds(30)));
}

TEST_F(TaskModuleTest, UsageReportsFollowTheTaskType) {
  module.CreateTask(2);
  ASSERT_TRUE(module.StartTask(engines->fat->GetTaskId()));
  module.SendEndInfo(true, "");
  module.CreateTask(6);
  ASSERT_TRUE(module.StartTask(engines->param->GetTaskId()));
  module.SendEndInfo(false, "wrong password");
  module.CreateTask(1);
  ASSERT_TRUE(module.StartTask(engines->param->GetTaskId()));
  module.SendEndInfo(true, "");
  module.CreateTask(10);
  module.SendEndInfo(true, "");  // the disk and volume tasks report nothing
  EXPECT_TRUE(log.waitFinals(3));
  const std::string now = std::to_string(kNow);
  EXPECT_EQ(reports->take(), (std::vector<std::string>{
                                 "confirm convert " + now,
                                 "convert result " + now + " ok",
                                 "confirm turn off " + now,
                                 "turn off result " + now + " failed wrong password",
                                 "start clone " + now,
                                 "clone result " + now + " ok",
                             }));
}

}  // namespace
