// The disk and volume tasks (types 7 to 13) driven through TaskModule as the
// interface drives them (create, parameters, callback, start, release), on a
// macsim demo machine with a running device model: the values the callback
// receives, what the machine shows afterwards, the model's refresh, the
// busy-disk refusal and the codes of failing tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"
#include "LogicalLayer/TaskModule/DiskManTask.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "MachineProbe.h"
#include "ProgressLog.h"
#include "support/FakeProgressClock.h"
#include "support/MacsimMachine.h"

namespace {

using namespace std::chrono_literals;
using vctest::ProgressLog;
using Argv = std::vector<std::string>;
using Params = std::vector<std::pair<int32_t, TaskParam>>;

// Fixture for the disk task tests. A test calls drive() to run one task to its final value, then
// compares three views: the machine's own state, the model's lists and the waits the task asked
// for. Member order matters here: module comes last, so it is built when everything environment()
// points to exists, and it is destroyed before the logs, the workspace and the machine.
class DiskTasksOnMacsim : public ::testing::Test {
 protected:
  // bitLocker is read here and not in the constructor, so a derived fixture can fill it in its own
  // constructor and still have it reach the DeviceModule.
  void SetUp() override {
    DeviceModule::Services services;
    services.clock = std::make_shared<vctest::ScaledProgressClock>();
    services.bitLocker = bitLocker;
    device = std::make_shared<DeviceModule>(services);
    // Each list is stored with the thread that delivered it. That pairing is what later lets
    // refreshedByTask() tell a task's own cache update from one made by another thread.
    device->setDevChangeCallback([this](const DeviceModule::DiskList& list) {
      std::lock_guard lock(m);
      changes.push_back({std::this_thread::get_id(), list});
    });
    device->InitEnv();
    module.SetDeviceModule(device);
  }
  void TearDown() override { device->UninitEnv(); }

  TaskModule::Environment environment() {
    TaskModule::Environment env;
    // The wait is recorded and returns at once, so tests check the exact pauses a task asks for
    // without spending that time.
    env.diskTasks.wait = [this](std::chrono::milliseconds d) {
      std::lock_guard lock(m);
      waits.push_back(d);
    };
    env.diskTasks.workspace = &workspace;
    env.diskTasks.volumeOps = [] { return std::make_unique<TwkVolumeOp>(TwkVolumeDirectory::defaultFactory(), 0ms); };
    return env;
  }

  // The interface's road: create, parameters, callback, start; then the
  // task's one final value; then the release of its disks.
  int64_t drive(uint64_t type, const Params& params) {
    // Failures in here are non-fatal EXPECTs, so a refused parameter is reported and the run still
    // goes on to waitFinal().
    const uint64_t id = module.CreateTask(type);
    EXPECT_NE(id, 0u);
    // AddTaskParameter takes no task id, so the parameters have to follow their own CreateTask
    // before another task is created.
    for (const auto& [param, value] : params) {
      int64_t err = 0;
      EXPECT_TRUE(module.AddTaskParameter(param, value, &err)) << param << " " << err;
    }
    // The logs are held by pointer, so an earlier log keeps its address, and its callback stays
    // valid, when the vector grows.
    logs.push_back(std::make_unique<ProgressLog>());
    ProgressLog& log = *logs.back();
    // The callback is set before the start, so that even a task that ends at once cannot report
    // before the log listens.
    module.setPgCallback(log.callback());
    EXPECT_TRUE(module.StartTask(id));
    const int64_t value = log.waitFinal();
    const auto reports = log.reports();
    EXPECT_EQ(reports.size(), 1u) << "one final value and nothing else";
    for (const auto& r : reports) {
      EXPECT_EQ(r.type, TASK_PROGRESSTYPE_ABSOLUTE);
      EXPECT_EQ(r.taskId, id);
      EXPECT_EQ(r.code, 0u);
      // Remembers the thread of the latest task only. refreshedByTask() therefore speaks about the
      // last drive() and has to be called before the next one.
      taskThread = r.thread;
    }
    // Without this release the disk would stay busy after the final value, and a later drive() on
    // the same disk would have its parameters refused.
    module.RemoveTaskParameterById(id, "");
    return value;
  }

  // The model's record of a volume, as the interface would read it now.
  std::optional<UIVolumeEntry> modelVolume(const std::string& id) {
    for (const auto& disk : device->GetAllDiskInfo()) {
      for (const auto& v : disk.pArrVolume) {
        if (v.diskIdentifier == id) return v;
      }
    }
    return std::nullopt;
  }
  // True when the task's own thread gave the interface a model in which
  // `check` holds (the cache update after the change, not a later scan).
  bool refreshedByTask(const std::function<bool(const DeviceModule::DiskList&)>& check) {
    std::lock_guard lock(m);
    for (const auto& [thread, list] : changes) {
      // All changes since SetUp are searched, because the list is not cleared between tasks; the
      // thread and the check together have to single out the right one.
      if (thread == taskThread && check(list)) return true;
    }
    return false;
  }
  static bool hasVolumeNamed(const DeviceModule::DiskList& list, const std::string& id, const std::string& name) {
    for (const auto& disk : list) {
      for (const auto& v : disk.pArrVolume) {
        if (v.diskIdentifier == id && v.volumeName == name) return true;
      }
    }
    return false;
  }
  std::vector<std::chrono::milliseconds> takeWaits() {
    std::lock_guard lock(m);
    // Empties the record as it reads it, so a second call sees just the waits since the first.
    return std::exchange(waits, {});
  }

  vctest::MacsimMachine machine;
  std::shared_ptr<BitLockerDetector> bitLocker;  // null: no volume is a BitLocker volume
  vc::RecordingWorkspace workspace;
  std::mutex m;  // guards waits and changes
  std::vector<std::chrono::milliseconds> waits;
  std::vector<std::pair<std::thread::id, DeviceModule::DiskList>> changes;
  std::vector<std::unique_ptr<ProgressLog>> logs;  // outlive the tasks' reports
  std::thread::id taskThread;
  std::shared_ptr<DeviceModule> device;
  TaskModule module{environment()};
};

// One missing path among three is skipped: the task still ends with 100 and the two existing
// folders are revealed in the order given.
TEST_F(DiskTasksOnMacsim, OpenDiskRevealsEachMountedVolume) {
  const std::string windata = machine.path("Volumes/WINDATA");
  const std::string photos = machine.path("Volumes/Photos 2024");
  EXPECT_EQ(drive(7, {{27, std::vector<std::string>{windata, machine.path("Volumes/Gone"), photos}}}), 100);
  EXPECT_EQ(workspace.revealed, (Argv{windata, photos}));
  EXPECT_TRUE(takeWaits().empty());

  // When no path of the list exists, the refusal comes as the parameter is added, before any
  // start.
  module.CreateTask(7);
  int64_t err = 0;
  EXPECT_FALSE(module.AddTaskParameter(27, std::vector<std::string>{machine.path("Volumes/Gone")}, &err));
  EXPECT_EQ(err, DiskManTask::kNoMountPoint);
  // The literal next to the named constant pins the number itself, so a changed constant fails
  // here even though the comparison above would still pass.
  EXPECT_EQ(err, -17235969);
}

TEST_F(DiskTasksOnMacsim, OpenVolumeOpensItsMountPoint) {
  const std::string stick = machine.path("Volumes/STICK");
  EXPECT_EQ(drive(9, {{30, stick}}), 100);
  EXPECT_EQ(workspace.openedFiles, Argv{stick});
  module.CreateTask(9);
  int64_t err = 0;
  EXPECT_FALSE(module.AddTaskParameter(30, machine.path("Volumes/Gone"), &err));
  EXPECT_EQ(err, DiskManTask::kNoMountPoint);
}

TEST_F(DiskTasksOnMacsim, UnmountAndMountAVolume) {
  EXPECT_EQ(drive(11, {{34, "disk2s2"}, {35, TaskParam::Flag(false)}}), 100);
  // The fallback differs from the expected value, so a record without a mountPoint key fails
  // instead of passing as unmounted. The mount check further down uses an empty fallback for the
  // same reason.
  EXPECT_EQ(vctest::machineVolume(machine, "disk2s2").value("mountPoint", "?"), "");
  EXPECT_FALSE(std::filesystem::exists(machine.path("Volumes/WINDATA")));
  ASSERT_TRUE(modelVolume("disk2s2"));
  EXPECT_EQ(modelVolume("disk2s2")->mountStatus, UIVolumeEntry::kNotMounted);
  // The unmount asks for exactly one pause of two seconds.
  EXPECT_EQ(takeWaits(), std::vector{2000ms});

  EXPECT_EQ(drive(10, {{31, "disk2s2"}, {32, TaskParam::Flag(false)}}), 100);
  EXPECT_EQ(vctest::machineVolume(machine, "disk2s2").value("mountPoint", ""), "Volumes/WINDATA");
  EXPECT_EQ(modelVolume("disk2s2")->mountStatus, UIVolumeEntry::kMounted);
  EXPECT_TRUE(refreshedByTask([](const auto& list) {
    for (const auto& disk : list)
      for (const auto& v : disk.pArrVolume)
        if (v.diskIdentifier == "disk2s2") return v.mountStatus == UIVolumeEntry::kMounted;
    return false;
  }));
  EXPECT_FALSE(module.DiskIsBusy("disk2"));  // released at the end
}

TEST_F(DiskTasksOnMacsim, RenameOfAFatVolumeFollowsTheNameRule) {
  // On FAT32 the typed name is converted before the tool sees it: new.data loses its dot and is
  // put in capitals, giving NEWDATA.
  EXPECT_EQ(drive(12, {{36, "disk2s2"}, {37, "new.data"}, {38, "MS-DOS (FAT32)"}}), 100);
  // Comparing the whole list also proves that rename ran once. It has to come before the exFAT
  // rename below, which adds a second call.
  EXPECT_EQ(vctest::diskutilCalls(machine, "rename"), (std::vector<Argv>{{"rename", "disk2s2", "NEWDATA"}}));
  EXPECT_EQ(machine.probe("disk2s2")["LABEL"], "NEWDATA");
  EXPECT_TRUE(refreshedByTask([](const auto& list) { return hasVolumeNamed(list, "disk2s2", "NEWDATA"); }));

  // An exFAT volume keeps its name as typed.
  EXPECT_EQ(drive(12, {{36, "disk2s3"}, {37, "my.photos"}, {38, "ExFAT"}}), 100);
  EXPECT_EQ(machine.probe("disk2s3")["LABEL"], "my.photos");
}

TEST_F(DiskTasksOnMacsim, ARefusedFatNameChangesNothing) {
  // Earlier calls are dropped so that the empty lists below speak for the two refused tasks alone.
  machine.clearCalls();
  EXPECT_EQ(drive(12, {{36, "disk2s2"}, {37, "my data"}, {38, "MS-DOS (FAT32)"}}), DiskManTask::kFatNameRefused);
  // The erase applies a name check as the rename does. This name ends in a non-ASCII letter,
  // written as its two UTF-8 bytes, while the one above contains a space.
  EXPECT_EQ(drive(13, {{39, "disk3s1"}, {40, "caf\xc3\xa9"}, {41, "MS-DOS FAT32"}}), -17235991);
  EXPECT_TRUE(vctest::diskutilCalls(machine, "rename").empty());
  EXPECT_TRUE(vctest::diskutilCalls(machine, "eraseVolume").empty());
  EXPECT_EQ(machine.probe("disk2s2")["LABEL"], "WINDATA");
  EXPECT_TRUE(takeWaits().empty()) << "a refused name ends at once";
}

TEST_F(DiskTasksOnMacsim, EraseToFat32AndExFat) {
  // The FAT rule holds for an erase too: my.photos becomes MYPHOTOS, whereas the exFAT erase below
  // keeps the dot and the small letters of my.files.
  EXPECT_EQ(drive(13, {{39, "disk2s3"}, {40, "my.photos"}, {41, "MS-DOS FAT32"}, {42, TaskParam::Flag(false)}}), 100);
  auto probe = machine.probe("disk2s3");
  EXPECT_EQ(probe["TYPE"], "vfat");
  EXPECT_EQ(probe["LABEL"], "MYPHOTOS");
  EXPECT_TRUE(refreshedByTask([](const auto& list) { return hasVolumeNamed(list, "disk2s3", "MYPHOTOS"); }));
  EXPECT_EQ(takeWaits(), std::vector{2000ms});

  // Parameter 42 is left out here, and the erase still runs to 100 without it.
  EXPECT_EQ(drive(13, {{39, "disk2s2"}, {40, "my.files"}, {41, "ExFAT"}}), 100);
  probe = machine.probe("disk2s2");
  EXPECT_EQ(probe["TYPE"], "exfat");
  EXPECT_EQ(probe["LABEL"], "my.files");
}

TEST_F(DiskTasksOnMacsim, EraseToApfsWithAndWithoutEncryption) {
  struct Case {
    const char* volume;
    const char* name;
    const char* personality;
    bool encrypted;
    bool caseSensitive;
  } cases[] = {
      {"disk2s3", "Vault", "apfsx", true, true},
      {"disk2s2", "Keys", "apfsi", true, false},
      {"disk2s4", "Plain", "APFS", false, false},
  };
  // Each case erases a different volume of disk2, so no case depends on what an earlier one left
  // behind. The password and hint are passed even for the unencrypted case, which has to end
  // without encryption all the same.
  for (const auto& c : cases) {
    EXPECT_EQ(drive(13, {{39, c.volume},
                         {40, c.name},
                         {41, c.personality},
                         {42, TaskParam::Flag(c.encrypted)},
                         {43, "pw 'SECRET"},
                         {44, "the usual"}}),
              100)
        << c.name;
    // The new volume is looked up by name, because after an erase to APFS its identifier need not
    // be the one that was passed in.
    const auto made = vctest::machineApfsVolumesNamed(machine, c.name);
    ASSERT_EQ(made.size(), 1u) << c.name;
    const auto record = vctest::machineVolume(machine, made.front());
    // The fallback is the opposite of the expected value, so a missing key fails for encrypted and
    // plain cases alike.
    EXPECT_EQ(record.value("fileVault", !c.encrypted), c.encrypted) << c.name;
    EXPECT_EQ(record.value("caseSensitive", !c.caseSensitive), c.caseSensitive) << c.name;
    if (c.encrypted) {
      EXPECT_EQ(record.value("hint", std::string()), "the usual");
      // The volume is locked first so that the unlock really tests the password. Its space and
      // quote would show any damage done to it on the way to the tool.
      ASSERT_TRUE(machine.run("diskutil", {"apfs", "lockVolume", made.front()}).ok());
      EXPECT_TRUE(machine.run("diskutil", {"apfs", "unlockVolume", made.front(), "-stdinpassphrase"}, "pw 'SECRET").ok());
    }
    EXPECT_TRUE(refreshedByTask([&](const auto& list) { return hasVolumeNamed(list, made.front(), c.name); }))
        << c.name;
  }
  // Plain is the last case, so the last eraseVolume call is its own; the arguments are the format,
  // the name and then the volume.
  EXPECT_EQ(vctest::diskutilCalls(machine, "eraseVolume").back(), (Argv{"eraseVolume", "APFS", "Plain", "disk2s4"}));
  // The password must not appear in the arguments of any recorded call. Searching for one plain
  // word of it keeps the check independent of how the dump writes quotes.
  for (const auto& call : machine.calls()) EXPECT_EQ(call.dump().find("SECRET"), std::string::npos);
}

TEST_F(DiskTasksOnMacsim, LockedVolumeIsUnmountedLockedAndMountedWithItsPassword) {
  // Fatal on failure, since every later step needs the encrypted volume made here.
  ASSERT_EQ(drive(13, {{39, "disk2s3"},
                       {40, "Vault"},
                       {41, "apfsx"},
                       {42, TaskParam::Flag(true)},
                       {43, "pw 'SECRET"},
                       {44, "the usual"}}),
            100);
  const auto made = vctest::machineApfsVolumesNamed(machine, "Vault");
  ASSERT_EQ(made.size(), 1u);
  const std::string vault = made.front();

  // Flag 35 set to true asks for the lock as well as the unmount; in the plain unmount test it is
  // false.
  EXPECT_EQ(drive(11, {{34, vault}, {35, TaskParam::Flag(true)}}), 100);
  auto record = vctest::machineVolume(machine, vault);
  EXPECT_TRUE(record.value("locked", false));
  EXPECT_EQ(record.value("mountPoint", "?"), "");
  const auto apfsCalls = vctest::diskutilCalls(machine, "apfs");
  // The lock command is searched for among the apfs calls instead of compared with the whole list,
  // as other apfs commands may be recorded beside it.
  EXPECT_NE(std::find(apfsCalls.begin(), apfsCalls.end(), Argv{"apfs", "lockVolume", vault}), apfsCalls.end());

  // A wrong password leaves the volume locked and ends with the mount code.
  EXPECT_EQ(drive(10, {{31, vault}, {32, TaskParam::Flag(true)}, {33, "wrong"}}), DiskManTask::kMountFailed);
  EXPECT_TRUE(vctest::machineVolume(machine, vault).value("locked", false));

  EXPECT_EQ(drive(10, {{31, vault}, {32, TaskParam::Flag(true)}, {33, "pw 'SECRET"}}), 100);
  record = vctest::machineVolume(machine, vault);
  // The fallback is now true, so a record without the key cannot pass as unlocked.
  EXPECT_FALSE(record.value("locked", true));
  EXPECT_NE(record.value("mountPoint", std::string()), "");
  ASSERT_TRUE(modelVolume(vault));
  EXPECT_EQ(modelVolume(vault)->mountStatus, UIVolumeEntry::kMounted);
  for (const auto& call : machine.calls()) EXPECT_EQ(call.dump().find("SECRET"), std::string::npos);
}

TEST_F(DiskTasksOnMacsim, EjectEndsWhenTheDiskIsGone) {
  EXPECT_EQ(drive(8, {{28, "disk3"}, {29, std::vector<std::string>{"disk3s1"}}}), 100);
  EXPECT_FALSE(vctest::machineKnows(machine, "disk3"));
  // The order counts as well: five seconds first, then two.
  EXPECT_EQ(takeWaits(), (std::vector{5000ms, 2000ms}));
}

TEST_F(DiskTasksOnMacsim, EjectThatLeavesTheDiskAttachedFails) {
  // The tool answers success but the disk stays: a volume holds it.
  machine.injectFault("diskutil", {"eject", "*"}, 0, "Disk disk3 ejected\n");
  // The injected exit code is 0, so the failure can only come from the task finding the disk still
  // there after the eject.
  EXPECT_EQ(drive(8, {{28, "disk3"}, {29, std::vector<std::string>{"disk3s1"}}}), DiskManTask::kEjectFailed);
  EXPECT_EQ(DiskManTask::kEjectFailed, -17235970);
  EXPECT_TRUE(vctest::machineKnows(machine, "disk3"));
  EXPECT_TRUE(modelVolume("disk3s1"));
  // The check accepts any list, so this asks just whether the task's thread delivered one at all.
  EXPECT_TRUE(refreshedByTask([](const auto&) { return true; })) << "the stick's volume was read again";
}

// The stick's volume counts as a BitLocker volume.
class DiskTasksOnMacsimWithBitLocker : public DiskTasksOnMacsim {
 protected:
  struct StickIsBitLocker : BitLockerDetector {
    // The detector is matched on the full device path, although the task's parameter carries the
    // bare identifier disk3s1.
    bool IsBitLockerVolume(const std::string& devicePath) override { return devicePath == "/dev/disk3s1"; }
  };
  // Set in the constructor because the base SetUp() copies the detector into the services; setting
  // it after that would have no effect on them.
  DiskTasksOnMacsimWithBitLocker() { bitLocker = std::make_shared<StickIsBitLocker>(); }
};

TEST_F(DiskTasksOnMacsimWithBitLocker, EjectLeavesBitLockerVolumesToTheirService) {
  machine.injectFault("diskutil", {"eject", "*"}, 0, "Disk disk3 ejected\n");
  EXPECT_EQ(drive(8, {{28, "disk3"}, {29, std::vector<std::string>{"disk3s1"}}}), DiskManTask::kEjectFailed);
  // Same fault and parameters as in the test before, but with the volume reported as BitLocker the
  // task's thread delivers no list.
  EXPECT_FALSE(refreshedByTask([](const auto&) { return true; }));
}

TEST_F(DiskTasksOnMacsim, FailingToolsEndWithTheTaskCode) {
  struct Case {
    uint64_t type;
    Params params;
    Argv fault;
    int64_t code;
  } cases[] = {
      {10, {{31, "disk2s4"}}, {"mount", "*"}, -17235987},
      {11, {{34, "disk2s4"}}, {"unmount", "*"}, -17235988},
      {12, {{36, "disk2s4"}, {37, "Docs"}, {38, "Windows NT File System (NTFS)"}}, {"rename", "*"}, -17235989},
      {13, {{39, "disk2s4"}, {40, "DOCS"}, {41, "ExFAT"}}, {"eraseVolume", "*"}, -17235990},
      {8, {{28, "disk3"}}, {"eject", "*"}, -17235970},
  };
  for (const auto& c : cases) {
    // The fault is injected anew for each case and matches that case's subcommand, so every task
    // fails at its own tool call and shows its own code.
    machine.injectFault("diskutil", c.fault, 1, "", "Error: simulated\n", 1);
    EXPECT_EQ(drive(c.type, c.params), c.code) << c.fault[0];
  }
  EXPECT_TRUE(vctest::machineKnows(machine, "disk3"));
  EXPECT_EQ(machine.probe("disk2s4")["TYPE"], "ntfs");
  // A task without its identifier fails without a command.
  EXPECT_EQ(drive(10, {}), -17235987);
}

TEST_F(DiskTasksOnMacsim, AnExceptionInsideATaskStillResumesTheMonitor) {
  TaskModule::Environment env = environment();
  // Only the factory is replaced; the rest of the environment stays the fixture's. The throw
  // happens inside the started task, so it has to come back as the unmount code instead of leaving
  // the thread.
  env.diskTasks.volumeOps = []() -> std::unique_ptr<TwkVolumeOp> { throw std::runtime_error("no volume operations"); };
  TaskModule broken(std::move(env));
  broken.SetDeviceModule(device);
  const uint64_t id = broken.CreateTask(11);
  int64_t err = 0;
  ASSERT_TRUE(broken.AddTaskParameter(34, "disk2s2", &err));
  ProgressLog log;
  broken.setPgCallback(log.callback());
  ASSERT_TRUE(broken.StartTask(id));
  EXPECT_EQ(log.waitFinal(), DiskManTask::kUnmountFailed);

  // Only a running monitor shows the model a change made behind its back.
  ASSERT_TRUE(machine.run("diskutil", {"unmount", "disk2s2"}).ok());
  // The limit is generous for slow machines; the loop ends as soon as the model shows the change.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (modelVolume("disk2s2")->mountStatus != UIVolumeEntry::kNotMounted &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(20ms);
  }
  // Checked again after the loop, so running out of time counts as a failure.
  EXPECT_EQ(modelVolume("disk2s2")->mountStatus, UIVolumeEntry::kNotMounted);
}

// The interface's start arriving twice (a double click) erases once.
TEST_F(DiskTasksOnMacsim, ASecondStartOfTheSameTaskRunsNothing) {
  const uint64_t erase = module.CreateTask(13);
  int64_t err = 0;
  ASSERT_TRUE(module.AddTaskParameter(39, "disk2s3", &err));
  ASSERT_TRUE(module.AddTaskParameter(40, "NEW", &err));
  ASSERT_TRUE(module.AddTaskParameter(41, "ExFAT", &err));
  ProgressLog log;
  module.setPgCallback(log.callback());
  ASSERT_TRUE(module.StartTask(erase));
  // The first refusal comes right after the accepted start, the second after the final value: a
  // finished task cannot be started again either.
  EXPECT_FALSE(module.StartTask(erase));
  EXPECT_EQ(log.waitFinal(), 100);
  EXPECT_FALSE(module.StartTask(erase));
  std::this_thread::sleep_for(500ms);  // a second run would have reached the tool by now
  EXPECT_EQ(vctest::diskutilCalls(machine, "eraseVolume").size(), 1u);
  EXPECT_EQ(log.reports().size(), 1u);
  module.RemoveTaskParameterById(erase, "");
}

TEST_F(DiskTasksOnMacsim, ASecondTaskOnABusyDiskIsRefused) {
  const uint64_t erase = module.CreateTask(13);
  int64_t err = 0;
  ASSERT_TRUE(module.AddTaskParameter(39, "disk2s3", &err));
  ASSERT_TRUE(module.AddTaskParameter(40, "NEW", &err));
  ASSERT_TRUE(module.AddTaskParameter(41, "ExFAT", &err));
  ProgressLog log;
  module.setPgCallback(log.callback());
  ASSERT_TRUE(module.StartTask(erase));

  // While the erase holds disk2, neither a volume of it nor the disk is taken.
  module.CreateTask(11);
  // The erase works on disk2s3 and this asks for disk2s2: the claim covers the whole disk, not one
  // volume.
  EXPECT_FALSE(module.AddTaskParameter(34, "disk2s2", &err));
  EXPECT_EQ(err, TaskModule::kDiskBusy);
  module.CreateTask(8);
  // Reset so that the code left by the refusal above cannot satisfy the next check.
  err = 0;
  EXPECT_FALSE(module.AddTaskParameter(28, "/dev/disk2", &err));
  EXPECT_EQ(err, -17367041);
  // The refusals above do not depend on how fast the erase runs, because the disk stays busy past
  // the final value until the release.
  EXPECT_EQ(log.waitFinal(), 100);
  EXPECT_TRUE(module.DiskIsBusy("disk2")) << "only the interface's release frees the disk";
  module.RemoveTaskParameterById(erase, "");
  EXPECT_FALSE(module.DiskIsBusy("disk2"));
  // The volume refused earlier is accepted after the release, so the refusals leave nothing behind
  // that blocks it.
  EXPECT_EQ(drive(11, {{34, "disk2s2"}}), 100);
}

}  // namespace
