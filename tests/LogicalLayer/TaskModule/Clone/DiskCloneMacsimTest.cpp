// The disk clone (task type 1) through the task module, as the clone screen
// drives it, on a macsim demo machine: its GPT disk with FAT32, exFAT and
// NTFS volumes cloned onto a larger and onto an equal disk, checked by
// sgdisk, fsck.fat, fsck.exfat, ntfsfix and every file read back with
// mtools, sleuthkit and ntfscat; a stop in the middle; and the disk-tool and
// restore-tool calls the clone made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "../ProgressLog.h"
#include "CloneFixture.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/LibDiskClone/NtfsGrower.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/VolumeFixtures.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/Clone/CloneTasks.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "support/MacsimMachine.h"
#include "support/WatchedTarget.h"

namespace {

using namespace std::chrono_literals;
using vctest::ProgressLog;
using Argv = std::vector<std::string>;

using vctest::kSourceBytes;
constexpr int32_t kStopped = static_cast<int32_t>(CloneOperation::kInterrupted);

class DiskCloneOnMacsim : public ::testing::Test {
 protected:
  void SetUp() override {
    source = vctest::makeSource(machine);
    rebuildModule([](CloneEnvironment&) {});
  }

  // Engines that do not sleep, with the disk clone's environment as `edit` leaves it.
  void rebuildModule(const std::function<void(CloneEnvironment&)>& edit) {
    CloneTaskEnvironment env;
    env.wait = [](std::chrono::milliseconds) {};
    env.probeBuffer = 64 << 10;
    env.probeWrites = 2;
    env.diskClone.wait = [](std::chrono::milliseconds) {};
    env.volumeOps = [] { return std::make_unique<TwkVolumeOp>(TwkVolumeDirectory::defaultFactory(), 0ms); };
    edit(env.diskClone);
    TaskEngines engines;
    engines.clone = std::make_shared<CloneTasks>(env);
    module.SetEngines(engines);
    module.SetDeviceModule(device);
  }

  // A host block device attached as an administrator does; its identifier.
  std::string attachHost(const std::string& node) {
    const vc::ProcessResult r = machine.macsim({"attach", node, "--external", "--name", "Host"});
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    device->GetAllDiskInfoResume();
    return out.rfind("/dev/", 0) == 0 ? out.substr(5) : std::string();
  }

  std::string attachTarget(const std::string& name, uint64_t bytes) {
    const std::string disk = machine.attach(machine.makeImage(name, bytes));
    EXPECT_FALSE(disk.empty());
    device->GetAllDiskInfoResume();
    return disk;
  }

  // Create, parameters, callback, start; the one final value. `onReport`
  // sees every report on the task's thread.
  int64_t clone(const std::string& target, ProgressLog& log) {
    const uint64_t id = module.CreateTask(1);
    EXPECT_NE(id, 0u);
    int64_t err = 0;
    EXPECT_TRUE(module.AddTaskParameter(1, TaskParam("/dev/" + source.disk), &err)) << err;
    EXPECT_TRUE(module.AddTaskParameter(2, TaskParam("/dev/" + target), &err)) << err;
    EXPECT_TRUE(module.AddTaskParameter(3, TaskParam::Flag(false), &err)) << err;
    module.setPgCallback(log.callback());
    EXPECT_TRUE(module.StartTask(id));
    const int64_t value = log.waitFinal(180s);
    module.RemoveTaskParameterById(id, "");
    return value;
  }

  // The target holds the source's layout and files, checked by other tools.
  void expectCloneOf(const std::string& target, std::string image = {}) {
    if (image.empty()) image = vctest::imageOf(machine, target);
    EXPECT_EQ(vctest::sgdiskProblems(image), "");
    auto parts = vctest::partitionsOf(machine, target);
    const std::string scratch = machine.path("check");
    std::map<std::string, const vctest::FileSet*> byKind = {
        {"msdos", &source.fat}, {"exfat", &source.exfat}, {"ntfs", &source.ntfs}};
    // EFI, then the three volumes in the source's order.
    ASSERT_GE(parts.size(), 4u);
    const std::vector<std::string> kinds = {"msdos", "exfat", "ntfs"};
    for (int index = 2; index <= 4; ++index) {
      const vctest::Window& w = parts[index];
      EXPECT_EQ(w.kind, kinds[index - 2]) << "partition " << index;
      EXPECT_EQ(vctest::fsckProblems(image, w, scratch), "") << "partition " << index;
      EXPECT_EQ(vctest::differingFiles(image, w, *byKind[w.kind], scratch), std::vector<std::string>{})
          << "partition " << index;
    }
  }

  // The target's NTFS partition (the last) has `partitionBytes`, and its
  // volume fills it: ntfsresize (without --force, so a volume still marked
  // for a check is refused) reads a volume that ends within a cluster of
  // the partition's end, where its backup boot sector lies, and the device
  // model shows the file system's whole clusters as the volume's size.
  void expectNtfsFillsItsPartition(const std::string& target, uint64_t partitionBytes) {
    const std::string image = vctest::imageOf(machine, target);
    auto parts = vctest::partitionsOf(machine, target);
    ASSERT_GE(parts.size(), 4u);
    const vctest::Window& ntfs = parts[4];
    EXPECT_EQ(ntfs.size, partitionBytes);
    const std::string volume = machine.path("check/ntfs.img");
    std::filesystem::create_directories(machine.path("check"));
    vctest::extract(image, ntfs, volume);
    const auto info = vctest::tool({"ntfsresize", "--info", "--no-progress-bar", volume});
    ASSERT_TRUE(info.ok()) << info.out << info.err;
    auto number = [&](const std::string& key) -> int64_t {
      const size_t at = info.out.find(key);
      return at == std::string::npos ? 0 : std::stoll(info.out.substr(at + key.size()));
    };
    const int64_t cluster = number("Cluster size       : ");
    ASSERT_GT(cluster, 0) << info.out;
    const int64_t volumeBytes = number("Current volume size: ");
    std::filesystem::remove(volume);
    EXPECT_EQ(number("Current device size: "), static_cast<int64_t>(ntfs.size)) << info.out;
    EXPECT_LT(static_cast<int64_t>(ntfs.size) - volumeBytes, cluster) << "the volume fills its partition";
    bool seen = false;
    for (const UIDiskEntry& disk : device->GetAllDiskInfoResume()) {
      for (const UIVolumeEntry& v : disk.pArrVolume) {
        if (v.diskIdentifier != target + "s4") continue;
        seen = true;
        EXPECT_EQ(v.totalSize, volumeBytes / cluster * cluster);
      }
    }
    EXPECT_TRUE(seen) << "no volume " << target << "s4";
  }

  uint64_t sourceNtfsBytes() const { return vctest::partitionsOf(machine, source.disk).at(4).size; }

  // Waits until the tasks have wholly ended, their last tool calls made (a
  // clone attaches the volumes again after its final value).
  void quiet() const { EXPECT_TRUE(module.WaitForTasksToEnd(180s)); }

  static void expectOneFinalAndRising(const ProgressLog& log) {
    EXPECT_EQ(log.finals(), 1);
    int64_t last = 0;
    for (const auto& r : log.reports()) {
      if (r.value < 0) break;
      EXPECT_GE(r.value, last);
      last = r.value;
    }
  }

  std::vector<Argv> callsOf(const std::string& tool) const {
    std::vector<Argv> out;
    for (const auto& c : machine.calls()) {
      if (c.value("tool", "") == tool) out.push_back(c.value("argv", Argv{}));
    }
    return out;
  }

  vctest::MacsimMachine machine;
  vctest::Source source;
  std::shared_ptr<DeviceModule> device = [] {
    auto d = std::make_shared<DeviceModule>();
    d->GetAllDiskInfoResume();
    return d;
  }();
  TaskModule module;
};

// A host disk that another process holds open, as a disk monitor does: the
// clone's own closes write nothing back, so the moment it reports 100 every
// byte it wrote (the disk tool's table, the restore tool's volumes, its own
// raw copies and EFI volume) is in the loop device's backing file.
TEST_F(DiskCloneOnMacsim, OntoAHostDiskAWatcherHoldsEveryByteIsOnItWhenTheCloneEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  const std::string image = machine.makeImage("host.img", kSourceBytes);
  vctest::WatchedLoop loop(image, 512);
  ASSERT_TRUE(loop.ok());
  const std::string target = attachHost(loop.path());
  ProgressLog log;
  ASSERT_EQ(clone(target, log), 100);
  const std::string shown = loop.device(0, kSourceBytes), reached = loop.backing(0, kSourceBytes);
  EXPECT_TRUE(reached == shown) << "the backing file differs from the device";
  quiet();
  expectCloneOf(target, image);
  EXPECT_TRUE(machine.macsim({"detach", target}).ok());
}

// A host disk whose writes fail when the kernel writes them back (its image
// on a tmpfs with no room to fill its holes): the clone fails with a write
// error whose reason says the disk did not take a write, and never says done.
TEST_F(DiskCloneOnMacsim, OntoAHostDiskThatDoesNotTakeItsWritesTheCloneFailsSayingSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  vctest::ShortOfRoom room(kSourceBytes + (64ull << 20));
  ASSERT_TRUE(room.ok());
  const std::string image = room / "full.img";
  vctest::makeSparse(image, kSourceBytes);
  ASSERT_TRUE(room.NoMoreRoom());
  vctest::WatchedLoop loop(image, 512);
  ASSERT_TRUE(loop.ok());
  const std::string target = attachHost(loop.path());
  ProgressLog log;
  const uint64_t id = module.CreateTask(1);
  int64_t err = 0;
  ASSERT_TRUE(module.AddTaskParameter(1, TaskParam("/dev/" + source.disk), &err));
  ASSERT_TRUE(module.AddTaskParameter(2, TaskParam("/dev/" + target), &err));
  ASSERT_TRUE(module.AddTaskParameter(3, TaskParam::Flag(false), &err));
  module.setPgCallback(log.callback());
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(log.waitFinal(180s), static_cast<int32_t>(CloneOperation::kWriteError));
  const std::string reason = module.GetTaskFailureReason(id);
  EXPECT_NE(reason.find("did not take a write"), std::string::npos) << reason;
  for (const auto& r : log.reports()) EXPECT_NE(r.value, 100) << "said done";
  module.RemoveTaskParameterById(id, "");
  quiet();
  EXPECT_TRUE(machine.macsim({"detach", target}).ok());
}

// A stop in the middle ends the clone with one final value; the next clone
// overwrites what the stopped one left, onto a target larger than the
// source by more than 400 MiB: free space after the last partition.
TEST_F(DiskCloneOnMacsim, AStopInTheMiddleThenACloneOntoALargerDisk) {
  const std::string target = attachTarget("larger.img", kSourceBytes + (600ull << 20));
  // The stop arrives while the first volume is being restored; the clone
  // notices it at the next partition.
  std::mutex m;
  std::condition_variable cv;
  bool copying = false;
  ProgressLog stopped;
  auto inner = stopped.callback();
  std::thread stopper([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, 120s, [&] { return copying; })) module.StopTask();
  });
  const uint64_t id = module.CreateTask(1);
  int64_t err = 0;
  ASSERT_TRUE(module.AddTaskParameter(1, TaskParam("/dev/" + source.disk), &err));
  ASSERT_TRUE(module.AddTaskParameter(2, TaskParam("/dev/" + target), &err));
  module.setPgCallback([&](TASK_PROGRESSTYPE type, uint64_t task, int64_t value, uint32_t code) {
    inner(type, task, value, code);
    if (code == CloneOperation::kStepCopyingVolume) {
      std::lock_guard lock(m);
      copying = true;
      cv.notify_all();
    }
  });
  ASSERT_TRUE(module.StartTask(id));
  EXPECT_EQ(stopped.waitFinal(180s), kStopped);
  stopper.join();
  quiet();  // the stopped task attaches the volumes again after its final value
  EXPECT_EQ(stopped.finals(), 1);
  EXPECT_EQ(callsOf("asr").size(), 1u) << "nothing is copied after the stop";
  module.RemoveTaskParameterById(id, "");

  machine.clearCalls();
  ProgressLog log;
  ASSERT_EQ(clone(target, log), 100);
  expectOneFinalAndRising(log);
  expectCloneOf(target);
  Argv partitioning;
  for (const auto& argv : callsOf("diskutil")) {
    if (!argv.empty() && argv[0] == "partitionDisk") partitioning = argv;
  }
  // FAT32 by name, exFAT as is, NTFS as a placeholder (the system here does
  // not write NTFS), then the rest of the disk, freed afterwards.
  ASSERT_EQ(partitioning.size(), 15u);
  EXPECT_EQ(Argv(partitioning.begin(), partitioning.begin() + 5), (Argv{"partitionDisk", target, "GPT", "FAT32", "WINDATA"}));
  EXPECT_EQ(partitioning[6], "ExFAT");
  EXPECT_EQ(Argv(partitioning.begin() + 9, partitioning.begin() + 11), (Argv{"ExFAT", "tmp"}));
  EXPECT_EQ(Argv(partitioning.begin() + 12, partitioning.end()), (Argv{"%Apple_HFS%", "%noformat%", "0"}));
  EXPECT_EQ(vctest::partitionsOf(machine, target).size(), 4u) << "the extra partition became free space";
  // FAT32 and exFAT by the restore tool, NTFS raw.
  EXPECT_EQ(callsOf("asr").size(), 2u);
  // The NTFS volume grew with the 200 MiB its partition got, where this
  // system can grow it; elsewhere its partition kept the volume's size.
  const bool grows = NtfsGrower(&vc::DeviceNodes::shared(), vc::ProcessRunner::shared()).Available();
  expectNtfsFillsItsPartition(target, sourceNtfsBytes() + (grows ? 209715200 : 0));
}

// Where the NTFS volume cannot be grown (no FUSE window here, or a volume
// marked for a check, which ntfsresize refuses), its partition keeps the
// volume's own size: nothing of the target lies in a partition beyond its
// file system, and the clone ends well with every file.
TEST_F(DiskCloneOnMacsim, AnNtfsVolumeThatCannotGrowKeepsItsOwnPartitionSize) {
  class NoWindow : public NtfsGrower {
   public:
    NoWindow() : NtfsGrower(&vc::DeviceNodes::shared(), vc::ProcessRunner::shared()) {}
    bool Available() override { return false; }
  };
  rebuildModule([](CloneEnvironment& env) { env.ntfsGrower = std::make_shared<NoWindow>(); });
  const std::string target = attachTarget("nowindow.img", kSourceBytes + (600ull << 20));
  ProgressLog log;
  ASSERT_EQ(clone(target, log), 100);
  expectCloneOf(target);
  expectNtfsFillsItsPartition(target, sourceNtfsBytes());

  if (!NtfsGrower(&vc::DeviceNodes::shared(), vc::ProcessRunner::shared()).Available()) return;
  rebuildModule([](CloneEnvironment&) {});
  // ntfsfix schedules a check, as Windows does for a volume it did not close.
  const std::string image = vctest::imageOf(machine, source.disk);
  const vctest::Window ntfs = vctest::partitionsOf(machine, source.disk).at(4);
  const std::string volume = machine.path("dirty.img");
  vctest::extract(image, ntfs, volume);
  ASSERT_TRUE(vctest::tool({"ntfsfix", volume}).ok());
  ASSERT_TRUE(vctest::tool({"dd", "if=" + volume, "of=" + image, "bs=1M", "conv=notrunc,sparse", "oflag=seek_bytes",
                            "seek=" + std::to_string(ntfs.offset)})
                  .ok());
  std::filesystem::remove(volume);
  device->GetAllDiskInfoResume();
  const std::string dirtyTarget = attachTarget("dirty-target.img", kSourceBytes + (600ull << 20));
  ProgressLog dirty;
  ASSERT_EQ(clone(dirtyTarget, dirty), 100);
  EXPECT_EQ(vctest::partitionsOf(machine, dirtyTarget).at(4).size, sourceNtfsBytes());
}

// A volume Windows did not close is not grown, even where volumes can grow:
// ntfsresize and ntfsfix refuse it, and its allocation map cannot be
// trusted. Hibernated, with work in its journal, or marked dirty, it is
// copied whole into a partition of its own size; every file reads back and
// the mark is still there for Windows to find.
TEST_F(DiskCloneOnMacsim, AnNtfsVolumeWindowsDidNotCloseKeepsItsSizeFilesAndMark) {
  if (!NtfsGrower(&vc::DeviceNodes::shared(), vc::ProcessRunner::shared()).Available())
    GTEST_SKIP() << "no FUSE window here: no volume is grown";
  const struct {
    const char* name;
    std::function<void(const std::string&)> mark;
    std::function<bool(const std::string&)> marked;
  } cases[] = {
      {"hibernated", [](const std::string& v) { vctest::putNtfsHiberfile(v, "HIBR"); },
       [](const std::string& v) { return vctest::ntfs3gProbe(v) == 14; }},
      {"journal with work", [](const std::string& v) { vctest::putNtfsRestartPages(v, false); },
       [](const std::string& v) { return vctest::ntfs3gProbe(v) == 15; }},
      {"marked dirty", [](const std::string& v) { vctest::crashNtfsVolume(v, ""); }, vctest::ntfsMarkedDirty},
  };
  const std::string image = vctest::imageOf(machine, source.disk);
  const vctest::Window ntfs = vctest::partitionsOf(machine, source.disk).at(4);
  const std::string pristine = machine.path("pristine-ntfs.img"), volume = machine.path("ntfs.img");
  vctest::extract(image, ntfs, pristine);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(vctest::tool({"cp", "--sparse=always", pristine, volume}).ok());
    c.mark(volume);
    ASSERT_TRUE(c.marked(volume)) << "the mark did not take";
    ASSERT_TRUE(vctest::tool({"dd", "if=" + volume, "of=" + image, "bs=1M", "conv=notrunc,sparse", "oflag=seek_bytes",
                              "seek=" + std::to_string(ntfs.offset)})
                    .ok());
    device->GetAllDiskInfoResume();
    const std::string target = attachTarget(std::string(c.name) + ".img", kSourceBytes + (600ull << 20));
    ProgressLog log;
    ASSERT_EQ(clone(target, log), 100);
    const vctest::Window copied = vctest::partitionsOf(machine, target).at(4);
    EXPECT_EQ(copied.size, ntfs.size) << "the partition has the volume's own size";
    vctest::extract(vctest::imageOf(machine, target), copied, volume);
    EXPECT_TRUE(c.marked(volume)) << "the mark was lost";
    for (const auto& [name, bytes] : source.ntfs) EXPECT_EQ(vctest::ntfsFile(volume, name, true), bytes) << name;
  }
}

// NTFS goes to the restore tool when the system writes NTFS. A restore that
// says "successfully" but exits with 1 failed: on GPT its partition (exFAT
// here) is copied raw instead, and the clone still ends well.
TEST_F(DiskCloneOnMacsim, OntoAnEqualDiskWithNtfsByTheRestoreToolAndAFailedRestoreCopiedRaw) {
  auto m = machine.machine();
  m["system"]["extraFilesystems"] = {"NTFS"};
  machine.writeMachine(m);
  const std::string target = attachTarget("equal.img", kSourceBytes);
  machine.injectFault("asr", {"--noprompt", "--source", "/dev/" + source.disk + "s3"}, 1,
                      "Restore completed successfully.\n", "", 1);
  ProgressLog log;
  ASSERT_EQ(clone(target, log), 100);
  expectOneFinalAndRising(log);
  expectCloneOf(target);
  EXPECT_EQ(callsOf("asr").size(), 3u);
}

TEST_F(DiskCloneOnMacsim, RefusalsBeforeTheTargetIsCopied) {
  const std::string target = attachTarget("target.img", kSourceBytes);
  // The disk tool says it finished but exits with 1.
  machine.injectFault("diskutil", {"partitionDisk"}, 1, "Finished partitioning on " + target + "\n", "", 1);
  ProgressLog failed;
  EXPECT_EQ(clone(target, failed), static_cast<int32_t>(CloneOperation::kPartitionMapError));
  EXPECT_EQ(failed.finals(), 1);
  quiet();
  EXPECT_TRUE(callsOf("asr").empty());

  // Different block sizes are refused before the disk tool writes anything.
  auto m = machine.machine();
  for (auto& disk : m["disks"]) {
    if (disk.value("id", "") == target) disk["blockSize"] = 4096;
  }
  machine.writeMachine(m);
  device->GetAllDiskInfoResume();
  machine.clearCalls();
  ProgressLog refused;
  EXPECT_EQ(clone(target, refused), static_cast<int32_t>(CloneOperation::kSectorSizeInconsistent));
  quiet();
  for (const auto& argv : callsOf("diskutil")) EXPECT_NE(argv.front(), "partitionDisk");
}

}  // namespace
