// Numbered parameters: which key each id becomes, the busy-disk refusals,
// the usage reports they trigger, the setters of the NTFS BitLocker task,
// and the log line that never shows a secret.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeEngineTasks.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "support/TempDir.h"

using vctest::FakeEngines;
using vctest::FakeParamTask;
using vctest::RecordingReports;

namespace {

// Each test drives the module through this fixture and reads the outcome from the two fakes.
// engines and reports are shared pointers handed to the module in its environment, so refusals set
// on a fake reach the module, and what the module passes on can be read back from the fake.
class TaskParamsTest : public ::testing::Test {
 protected:
  TaskParamsTest() : module(environment()) {}

  TaskModule::Environment environment() {
    TaskModule::Environment env;
    env.engines = engines->all();
    env.reports = reports;
    return env;
  }
  // Keys the current fake task received, in order.
  std::vector<int32_t> keys() {
    // engines->param is looked up on each call, so after CreateTask this shows the new task's list
    // and none of the earlier task's keys.
    std::vector<int32_t> out;
    for (const auto& p : engines->param->params) out.push_back(p.key);
    return out;
  }

  // engines and reports must stay declared above module. Members are initialised in declaration
  // order, and module's initialiser calls environment(), which dereferences engines and copies
  // reports.
  std::shared_ptr<FakeEngines> engines = std::make_shared<FakeEngines>();
  std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();
  TaskModule module;
};

// The task type stays 1 throughout, so the key can depend on the id alone: id 10 gives key 4 and
// id 49 gives key 5. Id 4 and ids 18 to 26 are absent because they reach the task by other ways
// than a key, as the conversion and NTFS tests below show.
TEST_F(TaskParamsTest, IdsBecomeKeysWhateverTheTaskType) {
  struct Case {
    int32_t id;
    int32_t key;
  } cases[] = {{1, 0},  {2, 1},  {3, 2},  {5, 0},  {6, 1},  {7, 1},  {8, 2},  {9, 3},  {10, 4}, {11, 0},
               {12, 1}, {13, 2}, {14, 3}, {15, 4}, {16, 5}, {27, 0}, {28, 0}, {29, 1}, {30, 0}, {31, 0},
               {32, 1}, {33, 2}, {34, 0}, {35, 1}, {36, 0}, {37, 1}, {38, 2}, {39, 0}, {40, 1}, {41, 2},
               {42, 3}, {43, 4}, {44, 5}, {46, 0}, {47, 1}, {48, 2}, {49, 5}};
  for (const auto& c : cases) {
    module.CreateTask(1);  // a fresh task for each id: no disk is busy twice
    int64_t err = 0;
    // Every disk-naming value names another disk.
    const std::string value = "disk" + std::to_string(10 + c.id);
    // A claim on a disk outlives CreateTask, so a name used in two rounds could be refused as
    // busy. Id 1 sends disk11 and id 49 sends disk59.
    EXPECT_TRUE(module.AddTaskParameter(c.id, value, &err)) << c.id;
    EXPECT_EQ(keys(), std::vector<int32_t>{c.key}) << c.id;
    EXPECT_EQ(engines->param->params.front().value.describe(), value);
    EXPECT_EQ(err, 0);
  }
  module.CreateTask(1);
  int64_t err = 0;
  // Ids outside the table are turned down with err left at 0, unlike a busy disk, which sets a
  // code. A caller cannot tell the reason from the return value alone.
  for (int32_t id : {0, 17, 45, 50, -1}) EXPECT_FALSE(module.AddTaskParameter(id, "disk2", &err)) << id;
  EXPECT_TRUE(engines->param->params.empty());
  EXPECT_EQ(err, 0);
}

TEST_F(TaskParamsTest, ASecondUseOfABusyDiskIsRefused) {
  const uint64_t id = module.CreateTask(1);
  int64_t err = 0;
  // The claim is on the disk and not on the text: /dev/disk2 here, disk2 below and the volume
  // disk2s3 further down all count as one disk.
  ASSERT_TRUE(module.AddTaskParameter(1, "/dev/disk2", &err));
  EXPECT_TRUE(module.DiskIsBusy("disk2"));
  EXPECT_FALSE(module.AddTaskParameter(2, "disk2", &err));  // the same disk as target
  EXPECT_EQ(err, TaskModule::kDiskBusy);
  // Pins the number itself, so a changed constant fails here even though the comparison with the
  // name still holds.
  EXPECT_EQ(err, -17367041);
  EXPECT_FALSE(module.AddTaskParameter(1, "disk2", &err));  // and again as source
  EXPECT_EQ(keys(), std::vector<int32_t>{0});             // nothing handed on
  EXPECT_EQ(reports->take(), std::vector<std::string>{"source /dev/disk2"});  // no report for refusals

  // Another task, even of another kind, cannot use it either.
  module.CreateTask(13);
  // Reset so that the busy code checked next can only come from the call with id 39.
  err = 0;
  EXPECT_FALSE(module.AddTaskParameter(39, "disk2s3", &err));
  EXPECT_EQ(err, TaskModule::kDiskBusy);

  // The claim is given up by its owner's id, although another task has been created since.
  module.RemoveTaskParameterById(id, "disk2");
  EXPECT_FALSE(module.DiskIsBusy("disk2"));
  EXPECT_TRUE(module.AddTaskParameter(39, "disk2s3", &err));
  // The first task's claim is already gone, so removing from it again must leave alone the claim
  // that the type 13 task has just taken on the same disk.
  module.RemoveTaskParameterById(id, "");
  EXPECT_TRUE(module.DiskIsBusy("disk2"));  // now the erase task's
}

// Naming a volume claims the disk it lies on, so disk4s2 makes disk4 busy. Each case then tries
// that disk as a clone source from a second task.
TEST_F(TaskParamsTest, DiskAndVolumeTasksTakeTheirWholeDisk) {
  struct Case {
    uint64_t type;
    int32_t id;
    const char* value;
    const char* disk;
  } cases[] = {{8, 28, "disk3", "disk3"},    {10, 31, "disk3s1", "disk3"}, {11, 34, "disk4s2", "disk4"},
               {12, 36, "disk5s1", "disk5"}, {13, 39, "disk6s3", "disk6"}};
  for (const auto& c : cases) {
    const uint64_t id = module.CreateTask(c.type);
    int64_t err = 0;
    ASSERT_TRUE(module.AddTaskParameter(c.id, c.value, &err)) << c.id;
    EXPECT_TRUE(module.DiskIsBusy(c.disk)) << c.id;
    module.CreateTask(1);
    EXPECT_FALSE(module.AddTaskParameter(1, c.disk, &err)) << c.id;  // no clone onto a disk being changed
    EXPECT_EQ(err, TaskModule::kDiskBusy);
    // The first two cases both use disk3, so the second can succeed only if the first one's claim
    // is released here.
    module.RemoveTaskParameterById(id, "");
  }
  // Opening shows a disk or volume and changes nothing: no disk is taken.
  module.CreateTask(9);
  int64_t err = 0;
  module.AddTaskParameter(30, "/", &err);
  module.AddTaskParameter(27, std::vector<std::string>{"/"}, &err);
  EXPECT_FALSE(module.DiskIsBusy("/"));
}

TEST_F(TaskParamsTest, ARefusedValueLeavesTheDiskFree) {
  module.CreateTask(4);
  // Refusals are set by key and not by id: id 10 becomes key 4, so this one meets the call below.
  engines->param->refuse[4] = -0x1050003;
  int64_t err = 0;
  EXPECT_FALSE(module.AddTaskParameter(10, "/dev/disk4", &err));
  // The task's own code comes back through err, which keeps a refused value distinct from
  // kDiskBusy.
  EXPECT_EQ(err, -0x1050003);
  // A claim left behind here would block the disk for later tasks although no task uses it.
  EXPECT_FALSE(module.DiskIsBusy("disk4"));
}

// Id 4 hands its path to the conversion fake's paths and not to the numbered parameters, yet it
// takes part in the same claims: /dev/disk3s2 makes disk3 busy, and disk3s1 is then refused.
TEST_F(TaskParamsTest, ConversionVolumeCountsAsItsDisk) {
  const uint64_t id = module.CreateTask(2);
  int64_t err = 0;
  ASSERT_TRUE(module.AddTaskParameter(4, "/dev/disk3s2", &err));
  EXPECT_EQ(engines->fat->paths, std::vector<std::string>{"/dev/disk3s2"});
  EXPECT_TRUE(module.DiskIsBusy("disk3"));
  EXPECT_EQ(reports->take(), std::vector<std::string>{"volume /dev/disk3s2"});
  module.CreateTask(2);
  EXPECT_FALSE(module.AddTaskParameter(4, "/dev/disk3s1", &err));
  EXPECT_EQ(err, TaskModule::kDiskBusy);
  // The busy check comes before the hand-over and the report, so a refused volume leaves no trace
  // in either.
  EXPECT_TRUE(engines->fat->paths.empty());
  EXPECT_TRUE(reports->take().empty());
  module.RemoveTaskParameterById(id, "");
  EXPECT_TRUE(module.AddTaskParameter(4, "/dev", &err));  // too short to name a volume: the task judges it
  EXPECT_EQ(engines->fat->paths, std::vector<std::string>{"/dev"});
}

TEST_F(TaskParamsTest, CloneAndBitLockerReports) {
  module.CreateTask(0);
  int64_t err = 0;
  module.AddTaskParameter(5, "disk0", &err);
  module.AddTaskParameter(6, "disk2", &err);
  module.CreateTask(1);
  // Id 3 is reported by its value: true gives as_source and false gives smart. Text gives no
  // report, but key 2 still arrives three times.
  module.AddTaskParameter(3, TaskParam::Flag(true), &err);
  module.AddTaskParameter(3, TaskParam::Flag(false), &err);
  module.AddTaskParameter(3, "yes", &err);  // not a number: no mode, still handed on
  EXPECT_EQ(keys(), (std::vector<int32_t>{2, 2, 2}));
  module.CreateTask(6);
  // Id 15 becomes key 4 and id 16 becomes key 5, so only the first of the two passwords is
  // refused.
  engines->param->refuse[4] = -0x1030002;
  module.AddTaskParameter(11, "disk2s1", &err);
  module.AddTaskParameter(15, "wrong", &err);
  module.AddTaskParameter(16, "000000-000000", &err);  // accepted: no error report
  // take() also empties the recorder, which is why the type 10 task below can be checked against
  // an empty list.
  EXPECT_EQ(reports->take(), (std::vector<std::string>{"source disk0 system", "target disk2", "mode as_source",
                                                       "mode smart", "volume disk2s1", "password retry",
                                                       "password error"}));
  module.CreateTask(10);
  // Ids 3 and 11 were reported for types 1 and 6 but are silent here: the key follows from the id
  // alone, the report from the task type too.
  module.AddTaskParameter(3, TaskParam::Flag(true), &err);  // no clone collector
  module.AddTaskParameter(11, "disk2s1", &err);
  EXPECT_TRUE(reports->take().empty());
}

TEST_F(TaskParamsTest, NtfsBitLockerTaskTakesSetters) {
  module.CreateTask(14);
  int64_t err = 0;
  const std::pair<int32_t, TaskParam> params[] = {
      {18, "disk4s1"}, {19, "/dev/disk4s1"}, {20, "disk4"},   {21, "Backup"},
      {22, "pw"},      {23, "rk"},           {24, "/k.bek"}, {25, TaskParam::Device(nullptr)},
      {26, "true"},    {26, TaskParam::Flag(true)}};
  // The call returns false even though the setter has run, so the fake's map below is the proof of
  // delivery, together with err staying 0.
  for (const auto& [id, value] : params) EXPECT_FALSE(module.AddTaskParameter(id, value, &err)) << id;
  // The map keeps one value per setter, so the two sends of id 26, as text and as a flag, show up
  // as a single isMount.
  EXPECT_EQ(engines->nfs->set, (std::map<std::string, std::string>{{"volumeIdentifer", "disk4s1"},
                                                                   {"volume", "/dev/disk4s1"},
                                                                   {"phyDiskIdentifer", "disk4"},
                                                                   {"phyDiskName", "Backup"},
                                                                   {"password", "pw"},
                                                                   {"recoveryPassword", "rk"},
                                                                   {"bekFile", "/k.bek"},
                                                                   {"deviceModule", "null"},
                                                                   {"isMount", "true"}}));
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(module.AddTaskParameter(31, "disk4s1", &err));  // keyed ids reach no setter
}

TEST(TaskParamsLogTest, SecretsNeverReachTheLog) {
  vctest::TempDir dir;
  OcLog::InitLog(dir / "QMXlog.txt");
  auto engines = std::make_shared<FakeEngines>();
  TaskModule::Environment env;
  env.engines = engines->all();
  TaskModule module(env);
  int64_t err = 0;
  module.CreateTask(6);
  // The id is part of each secret, so a leak printed by the failing check shows which parameter it
  // came from.
  for (int32_t id : {12, 13, 15, 16}) module.AddTaskParameter(id, "s3cret-" + std::to_string(id), &err);
  module.CreateTask(14);
  for (int32_t id : {22, 23}) module.AddTaskParameter(id, "s3cret-" + std::to_string(id), &err);
  module.CreateTask(10);
  module.AddTaskParameter(33, "s3cret-33", &err);
  module.CreateTask(13);
  module.AddTaskParameter(43, "s3cret-43", &err);
  // A harmless value has to appear in full. Without it, a log that recorded nothing would also
  // pass the search for secrets.
  module.AddTaskParameter(40, "UNTITLED", &err);
  std::string text;
  // Reads each file in the folder and not just the name given to InitLog, so a secret written to a
  // neighbouring log file is found too.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::ifstream in(entry.path());
    std::stringstream all;
    all << in.rdbuf();
    text += all.str();
  }
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_NE(text.find("add param, type:43, value:<redacted>"), std::string::npos) << text;
  EXPECT_NE(text.find("add param, type:40, value:UNTITLED"), std::string::npos) << text;
  OcLog::InitLog("");
}

}  // namespace
