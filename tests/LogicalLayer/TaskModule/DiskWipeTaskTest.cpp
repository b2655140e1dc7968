// The wipe task (type 16) driven through TaskModule on a macsim demo
// machine: the stick wiped to zeros and shown without partitions, its
// volume's free space wiped with its files kept and the volume mounted
// again (and refused, untouched, while the volume is marked as not cleanly
// unmounted), a stop at a random moment ending in one final report naming
// the pass, and the running system's disk, its container and a busy disk
// refused.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>

#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/DiskWipe/DiskWipe.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "MachineProbe.h"
#include "ProgressLog.h"
#include "support/FakeProgressClock.h"
#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using vctest::ProgressLog;

class DiskWipeOnMacsim : public ::testing::Test {
 protected:
  void SetUp() override {
    DeviceModule::Services services;
    services.clock = std::make_shared<vctest::ScaledProgressClock>();
    device = std::make_shared<DeviceModule>(services);
    device->InitEnv();
    module.SetDeviceModule(device);
    // Every report reaches the callback: a fast wipe is not thinned out by
    // the throttle, so the stop below always finds its report.
    DiskWipe::Environment env;
    env.progressClock = std::make_shared<vctest::TickingProgressClock>();
    TaskEngines engines;
    engines.diskWipe = std::make_shared<DiskWipeFactory>(env);
    module.SetEngines(std::move(engines));
  }
  void TearDown() override { device->UninitEnv(); }

  // The identifier of the disk whose volume is named `name`.
  std::string diskWithVolume(const std::string& name) {
    for (const auto& disk : device->GetAllDiskInfo()) {
      for (const auto& v : disk.pArrVolume) {
        if (v.volumeName == name) return disk.diskIdentifier.value_or("");
      }
    }
    return {};
  }

  uint64_t create(const std::string& target, int method, int64_t* err = nullptr, bool freeSpace = false) {
    const uint64_t id = module.CreateTask(16);
    EXPECT_NE(id, 0u);
    int64_t code = 0;
    const bool ok = module.AddTaskParameter(46, TaskParam(target), &code) &&
                    module.AddTaskParameter(47, TaskParam::Number(method), &code) &&
                    (!freeSpace || module.AddTaskParameter(48, TaskParam::Flag(true), &code));
    if (err) *err = code;
    return ok ? id : 0;
  }

  vctest::MacsimMachine machine;
  std::shared_ptr<DeviceModule> device;
  TaskModule module;
};

bool allZero(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      if (chunk[static_cast<size_t>(i)] != 0) return false;
    }
  }
  return true;
}

TEST_F(DiskWipeOnMacsim, TheStickIsZeroedAndShownWithoutPartitions) {
  const std::string stick = diskWithVolume("STICK");
  ASSERT_FALSE(stick.empty());
  const auto window = machine.window("/dev/" + stick);
  ASSERT_TRUE(window);
  const uint64_t id = create(stick, static_cast<int>(WipeMethod::onePassZeros));
  ASSERT_NE(id, 0u);
  ProgressLog log;
  module.setPgCallback(log.callback());
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(log.waitFinal(), 100);
  EXPECT_EQ(log.finals(), 1);
  module.RemoveTaskParameterById(id, "");

  EXPECT_TRUE(allZero(window->backingPath));
  EXPECT_FALSE(vctest::diskutilCalls(machine, "unmountDisk").empty());
  const auto disks = device->GetAllDiskInfoResume();
  const auto it = std::find_if(disks.begin(), disks.end(), [&](const auto& d) { return d.diskIdentifier == stick; });
  ASSERT_NE(it, disks.end());
  // A disk without partitions is listed as its one unknown volume.
  for (const auto& v : it->pArrVolume) EXPECT_EQ(v.diskIdentifier.value_or(""), stick);
}

vc::ProcessResult tool(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  return vc::ProcessRunner::shared().run(spec);
}

// The stick's FAT32 volume as mtools and fsck.fat see it, from a copy of the
// partition's bytes: its listing with every file's contents.
std::string stickVolume(const vctest::MacsimMachine& machine, const std::string& volume, const std::string& dir) {
  const auto window = machine.window("/dev/" + volume);
  EXPECT_TRUE(window);
  if (!window) return {};
  const std::string copy = dir + "/volume.img";
  EXPECT_TRUE(tool({"dd", "if=" + window->backingPath, "of=" + copy, "bs=512",
                    "skip=" + std::to_string(window->offset / 512), "count=" + std::to_string(window->length / 512)})
                  .ok());
  EXPECT_TRUE(tool({"fsck.fat", "-n", copy}).ok());
  std::string seen = tool({"mdir", "-i", copy, "-a", "::"}).out;
  for (const char* name : {"::Read Me.txt", "::notes.txt"}) seen += tool({"mtype", "-i", copy, name}).out;
  return seen;
}

TEST_F(DiskWipeOnMacsim, TheFreeSpaceOfTheSticksVolumeIsWipedAndItsFilesStay) {
  const std::string stick = diskWithVolume("STICK");
  ASSERT_FALSE(stick.empty());
  const std::string volume = stick + "s1";
  vctest::TempDir dir;
  const std::string before = stickVolume(machine, volume, dir.path());
  ASSERT_NE(before.find("A second small file."), std::string::npos) << before;
  int64_t err = 0;
  const uint64_t id = create(volume, static_cast<int>(WipeMethod::onePassZeros), &err, true);
  ASSERT_NE(id, 0u) << err;
  ProgressLog log;
  module.setPgCallback(log.callback());
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(log.waitFinal(), 100);
  module.RemoveTaskParameterById(id, "");
  EXPECT_EQ(stickVolume(machine, volume, dir.path()), before);
  EXPECT_FALSE(vctest::diskutilCalls(machine, "unmount").empty());
  EXPECT_FALSE(vctest::diskutilCalls(machine, "mount").empty()) << "the volume comes back";
  EXPECT_TRUE(vctest::diskutilCalls(machine, "unmountDisk").empty());
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The stick's FAT32 volume with the boot sector's dirty bit set, as a mount
// sets it until the volume is cleanly unmounted: the task ends with that
// reason, the stick's bytes are as they were and the volume comes back.
TEST_F(DiskWipeOnMacsim, AFreeSpaceWipeOfAVolumeNotCleanlyUnmountedWritesNothing) {
  const std::string stick = diskWithVolume("STICK");
  ASSERT_FALSE(stick.empty());
  const auto window = machine.window("/dev/" + stick + "s1");
  ASSERT_TRUE(window);
  ASSERT_TRUE(machine.markFat32Dirty("/dev/" + stick + "s1"));
  vctest::TempDir dir;
  const std::string copy = dir / "volume.img";
  ASSERT_TRUE(tool({"dd", "if=" + window->backingPath, "of=" + copy, "bs=512",
                    "skip=" + std::to_string(window->offset / 512), "count=" + std::to_string(window->length / 512)})
                  .ok());
  const auto oracle = tool({"fsck.fat", "-n", copy});
  ASSERT_NE(oracle.out.find("Dirty bit is set"), std::string::npos) << oracle.out << oracle.err;
  const std::string before = contents(window->backingPath);
  // Random bytes: the stick's free clusters may already hold zeros.
  const uint64_t id = create(stick + "s1", static_cast<int>(WipeMethod::onePassRandom), nullptr, true);
  ASSERT_NE(id, 0u);
  ProgressLog log;
  module.setPgCallback(log.callback());
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(log.waitFinal(), -static_cast<int64_t>(DiskWiper::kVolumeNotClean));
  EXPECT_EQ(log.finals(), 1);
  module.RemoveTaskParameterById(id, "");
  EXPECT_TRUE(contents(window->backingPath) == before) << "a byte of the stick changed";
  EXPECT_FALSE(vctest::diskutilCalls(machine, "mount").empty()) << "the volume comes back";
}

// A whole disk has no free space of its own: nothing is written.
TEST_F(DiskWipeOnMacsim, AFreeSpaceWipeOfAWholeDiskWritesNothing) {
  const std::string stick = diskWithVolume("STICK");
  const auto window = machine.window("/dev/" + stick);
  ASSERT_TRUE(window);
  std::ifstream in(window->backingPath, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  const uint64_t id = create(stick, static_cast<int>(WipeMethod::onePassZeros), nullptr, true);
  ASSERT_NE(id, 0u);
  ProgressLog log;
  module.setPgCallback(log.callback());
  ASSERT_TRUE(module.StartTask(id));
  // The stick's sector 0 is its partition table: its volumes hold the free space.
  EXPECT_EQ(log.waitFinal(), -static_cast<int64_t>(DiskWiper::kPartitionedDisk));
  module.RemoveTaskParameterById(id, "");
  std::ifstream again(window->backingPath, std::ios::binary);
  EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(again)), {}) == before);
}

// The progress callback holds the task at a random report until the stop
// has been asked for, so the stop lands mid-wipe however busy the machine.
TEST_F(DiskWipeOnMacsim, AStopAtARandomMomentEndsWithOneReportNamingThePass) {
  const std::string stick = diskWithVolume("STICK");
  ASSERT_FALSE(stick.empty());
  std::mt19937 random(std::random_device{}());
  const int threshold = std::uniform_int_distribution<int>(1, 90)(random);
  SCOPED_TRACE("stop at " + std::to_string(threshold) + "%");
  const uint64_t id = create(stick, static_cast<int>(WipeMethod::uSDoD522022ME));
  ASSERT_NE(id, 0u);

  std::mutex m;
  std::condition_variable cv;
  bool reached = false, stopped = false;
  uint32_t passAtStop = 0;
  std::vector<std::pair<int64_t, uint32_t>> finals;
  module.setPgCallback([&](TASK_PROGRESSTYPE, uint64_t, int64_t value, uint32_t code) {
    std::unique_lock lock(m);
    if (value == 100 || value < 0) finals.emplace_back(value, code);
    if (!reached && value >= threshold && value < 100) {
      reached = true;
      passAtStop = code;
      cv.notify_all();
      cv.wait(lock, [&] { return stopped; });
    }
    cv.notify_all();
  });
  ASSERT_TRUE(module.StartTask(id));
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return reached; }));
  }
  module.StopTask();
  {
    std::unique_lock lock(m);
    stopped = true;
    cv.notify_all();
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return !finals.empty(); }));
  }
  ASSERT_TRUE(module.WaitForTasksToEnd(std::chrono::seconds(60)));
  std::lock_guard lock(m);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].first, -static_cast<int64_t>(DiskWiper::kCancelled));
  EXPECT_EQ(finals[0].second, passAtStop);
  module.RemoveTaskParameterById(id, "");
}

TEST_F(DiskWipeOnMacsim, TheRunningSystemAndBusyDisksAreRefused) {
  for (const char* target : {"disk0", "/dev/disk0", "disk0s2", "disk1", "disk1s1"}) {
    int64_t err = 0;
    EXPECT_EQ(create(target, 1, &err), 0u) << target;
    EXPECT_EQ(err, -static_cast<int64_t>(DiskWiper::kRunningSystem)) << target;
  }
  const std::string stick = diskWithVolume("STICK");
  module.AddTaskDisk(777, stick);
  int64_t err = 0;
  EXPECT_EQ(create(stick + "s1", 1, &err), 0u);
  EXPECT_EQ(err, TaskModule::kDiskBusy);
  module.RemoveTaskDisk(777);
  const uint64_t accepted = create(stick, 7, &err);
  EXPECT_NE(accepted, 0u);
  module.RemoveTaskParameterById(accepted, "");
  EXPECT_EQ(create(stick, 8, &err), 0u);
  EXPECT_EQ(err, -static_cast<int64_t>(DiskWiper::kUnknownMethod));
}

}  // namespace
