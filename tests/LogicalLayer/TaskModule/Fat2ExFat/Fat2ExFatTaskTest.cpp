// The FAT-to-exFAT task (type 2) through the task module, as the conversion
// page drives it, on a macsim demo machine with a running device model: the
// progress it reports, its one final value, what the disk holds afterwards
// and the disk-tool calls it made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/Partition.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/Fat2ExFat/Fat2ExFat.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/ProcessRunner.h"
#include "../ProgressLog.h"
#include "support/MacsimMachine.h"
#include "support/StaleBootSectorDisk.h"

namespace {

using namespace std::chrono_literals;
using vctest::ProgressLog;

vc::ProcessResult tool(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1"};
  return vc::ProcessRunner::shared().run(spec);
}

class Fat2ExFatOnMacsim : public ::testing::Test {
 protected:
  void SetUp() override {
    device = std::make_shared<DeviceModule>(DeviceModule::Services{});
    device->InitEnv();
    module.SetDeviceModule(device);
  }
  void TearDown() override { device->UninitEnv(); }

  // An external MBR disk whose first partition is a 300 MiB FAT32 volume
  // holding a few files; its volume identifier.
  std::string attachFatDisk(const std::string& name = "fat.img") {
    image = machine.makeImage(name, 302ull << 20);
    EXPECT_TRUE(tool({"sh", "-c", "echo 'start=2048, type=c' | sfdisk -q \"$0\"", image}).ok());
    EXPECT_TRUE(tool({"mkfs.fat", "-F", "32", "-n", "OLDFAT", "--offset", "2048", image, std::to_string(300 * 1024)}).ok());
    const std::string spec = image + "@@" + std::to_string(2048 * 512);
    const std::string file = machine.path("note.txt");
    std::ofstream(file) << "kept across the conversion";
    EXPECT_TRUE(tool({"mmd", "-i", spec, "::Folder"}).ok());
    EXPECT_TRUE(tool({"mcopy", "-i", spec, file, "::Folder/Note.txt"}).ok());
    const std::string disk = machine.attach(image, true, "Old Stick");
    EXPECT_FALSE(disk.empty());
    const std::string volume = disk + "s1";
    // The monitor sees the new disk at its next scan, later on a loaded machine.
    for (int i = 0; i < 1200 && !device->GetFatFlagById(volume); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(device->GetFatFlagById(volume));
    return volume;
  }

  // `stopAfter`: stops the task through the module that long after its start
  // (a negative time: just before it).
  int64_t drive(const std::string& volume, ProgressLog& log, int64_t* paramErr = nullptr,
                std::optional<std::chrono::milliseconds> stopAfter = std::nullopt, TaskModule* through = nullptr) {
    TaskModule& tasks = through ? *through : module;
    const uint64_t id = tasks.CreateTask(2);
    EXPECT_NE(id, 0u);
    int64_t err = 0;
    const bool accepted = tasks.AddTaskParameter(4, TaskParam("/dev/" + volume), &err);
    if (paramErr) *paramErr = err;
    if (!accepted) return err;
    tasks.setPgCallback(log.callback());
    if (stopAfter && stopAfter->count() < 0) tasks.StopTask();
    EXPECT_TRUE(tasks.StartTask(id));
    if (stopAfter && stopAfter->count() >= 0) {
      std::this_thread::sleep_for(*stopAfter);
      tasks.StopTask();
    }
    const int64_t value = log.waitFinal(120s);
    tasks.RemoveTaskParameterById(id, "");
    return value;
  }

  // The first partition's bytes as a volume image of their own.
  std::string volumeImage() {
    EXPECT_TRUE(tool({"dd", "if=" + image, "of=" + image + ".vol", "bs=512", "skip=2048", "status=none"}).ok());
    return image + ".vol";
  }

  std::vector<std::vector<std::string>> diskutilCalls() {
    std::vector<std::vector<std::string>> out;
    for (const auto& c : machine.calls()) {
      if (c.value("tool", "") == "diskutil") out.push_back(c.value("argv", std::vector<std::string>{}));
    }
    return out;
  }

  vctest::MacsimMachine machine;
  std::shared_ptr<DeviceModule> device;
  TaskModule module;
  std::string image;
};

TEST_F(Fat2ExFatOnMacsim, ConvertsThePartitionReportingProgressAndOneFinalValue) {
  const std::string volume = attachFatDisk();
  const std::string disk = volume.substr(0, volume.find('s', 4));
  machine.clearCalls();
  ProgressLog log;
  EXPECT_EQ(drive(volume, log), 100);

  const auto reports = log.reports();
  int finals = 0;
  int64_t last = -1;
  std::set<uint32_t> steps;
  for (const auto& r : reports) {
    if (r.value == 100 || r.value < 0) {
      ++finals;
      continue;
    }
    EXPECT_GT(r.value, last) << "progress only rises";
    last = r.value;
    steps.insert(r.code);
  }
  EXPECT_EQ(finals, 1);
  EXPECT_GE(last, 0) << "progress came before the end";
  for (uint32_t step : steps) EXPECT_TRUE(step >= 4098 && step <= 4101) << step;
  EXPECT_EQ(reports.back().value, 100);

  // The disk: an exFAT volume fsck.exfat accepts, the file kept, the MBR entry 0x07.
  const std::string vol = volumeImage();
  const auto fsck = tool({"fsck.exfat", "-n", vol});
  EXPECT_TRUE(fsck.ok()) << fsck.out << fsck.err;
  const auto files = tool({"fls", "-r", "-p", vol});
  EXPECT_NE(files.out.find("Folder/Note.txt"), std::string::npos) << files.out;
  const auto table = tool({"sfdisk", "--json", image});
  EXPECT_NE(table.out.find("\"type\": \"7\""), std::string::npos) << table.out;

  // Unmounted without force before, mounted again after.
  // (The device model's own listings come in between.)
  bool unmounted = false, mounted = false;
  for (const auto& c : diskutilCalls()) {
    EXPECT_FALSE(!c.empty() && c[0] == "unmountDisk" && c.size() > 1 && c[1] == "force");
    unmounted = unmounted || c == std::vector<std::string>{"unmountDisk", disk};
    mounted = mounted || (unmounted && c == std::vector<std::string>{"mountDisk", "/dev/" + disk});
  }
  EXPECT_TRUE(unmounted && mounted);
}

TEST_F(Fat2ExFatOnMacsim, ADiskInUseIsRefusedAndLeftAlone) {
  const std::string volume = attachFatDisk();
  const auto before = tool({"sha256sum", image}).out;
  machine.injectFault("diskutil", {"unmountDisk", "*"}, 1, "", "Unmount of disk failed: at least one volume could not be unmounted");
  ProgressLog log;
  EXPECT_EQ(drive(volume, log), -static_cast<int64_t>(Fat2ExFat::kUnmountFailed));
  EXPECT_EQ(tool({"sha256sum", image}).out, before);
}

TEST_F(Fat2ExFatOnMacsim, AFailedRemountIsReported) {
  const std::string volume = attachFatDisk();
  machine.injectFault("diskutil", {"mountDisk", "*"}, 1);
  ProgressLog log;
  EXPECT_EQ(drive(volume, log), -static_cast<int64_t>(Fat2ExFat::kRemountFailed));
  EXPECT_EQ(tool({"sh", "-c", "dd if=\"$0\" bs=1 skip=$((2048 * 512 + 3)) count=5 status=none", image}).out, "EXFAT");
}

TEST_F(Fat2ExFatOnMacsim, AStopSoonAfterTheStartIsNeverLost) {
  // Either the stop came in time (cancelled, the FAT32 volume and its file
  // as they were) or the conversion was past its switch (converted, 100).
  // A stop before the start always comes in time, and the disk is not even
  // unmounted.
  for (int ms : {-1, 0, 5, 50}) {
    SCOPED_TRACE(ms);
    machine.clearCalls();
    const std::string volume = attachFatDisk("stop" + std::to_string(ms) + ".img");
    ProgressLog log;
    const int64_t value = drive(volume, log, nullptr, std::chrono::milliseconds(ms));
    EXPECT_EQ(log.finals(), 1);
    const std::string vol = volumeImage();
    if (value == 100 && ms >= 0) {
      EXPECT_TRUE(tool({"fsck.exfat", "-n", vol}).ok());
      continue;
    }
    EXPECT_EQ(value, -static_cast<int64_t>(Fat2ExFat::kCancelled));
    const auto fsck = tool({"fsck.fat", "-n", vol});
    EXPECT_TRUE(fsck.ok()) << fsck.out << fsck.err;
    EXPECT_EQ(tool({"mtype", "-i", vol, "::Folder/Note.txt"}).out, "kept across the conversion");
    if (ms < 0) {
      for (const auto& c : diskutilCalls()) EXPECT_NE(c.empty() ? "" : c[0], "unmountDisk");
    }
  }
}

// A task whose MBR type writes fail `failures` times before they work.
class TypeWriteFails : public Fat2ExFat {
 public:
  TypeWriteFails(int failures, std::shared_ptr<std::atomic<int>> attempts)
      : failures_(failures), attempts_(std::move(attempts)) {}

 protected:
  bool SetPartitionType(QMX::Partition& partition, DiskDevice& disk) override {
    if (++*attempts_ <= failures_) return false;
    return Fat2ExFat::SetPartitionType(partition, disk);
  }

 private:
  int failures_;
  std::shared_ptr<std::atomic<int>> attempts_;
};

class TypeWriteFailsFactory : public Fat2ExFatTaskFactory {
 public:
  explicit TypeWriteFailsFactory(int failures) : failures(failures) {}
  std::shared_ptr<Fat2ExFatTaskPort> makeFat2ExFat() override {
    return std::make_shared<TypeWriteFails>(failures, attempts);
  }
  int failures;
  std::shared_ptr<std::atomic<int>> attempts = std::make_shared<std::atomic<int>>(0);
};

TEST_F(Fat2ExFatOnMacsim, AFailedTypeChangeIsTriedOnceMoreThenReportedWithItsOwnCode) {
  struct Case {
    int failures;
    int64_t final;
    const char* type;
  };
  for (const Case& c : {Case{1, 100, "7"}, Case{2, -static_cast<int64_t>(Fat2ExFat::kTypeChangeFailed), "c"}}) {
    SCOPED_TRACE(c.failures);
    auto factory = std::make_shared<TypeWriteFailsFactory>(c.failures);
    TaskModule::Environment env;
    env.engines.fat2ExFat = factory;
    TaskModule tasks(env);
    tasks.SetDeviceModule(device);
    const std::string volume = attachFatDisk("type" + std::to_string(c.failures) + ".img");
    ProgressLog log;
    EXPECT_EQ(drive(volume, log, nullptr, std::nullopt, &tasks), c.final);
    EXPECT_EQ(*factory->attempts, 2);
    EXPECT_TRUE(tool({"fsck.exfat", "-n", volumeImage()}).ok());
    const auto table = tool({"sfdisk", "--json", image});
    EXPECT_NE(table.out.find(std::string("\"type\": \"") + c.type + "\""), std::string::npos) << table.out;
  }
}

TEST_F(Fat2ExFatOnMacsim, TheDemoFat32PartitionIsTooSmallAndStaysFat32) {
  // The demo's WINDATA (64 MiB) is below the 200 MiB the converter asks
  // for: one final value, the disk mounted again.
  std::string volume;
  for (const auto& d : device->GetAllDiskInfo()) {
    for (const auto& v : d.pArrVolume) {
      if (v.volumeName == "WINDATA") volume = v.diskIdentifier.value_or("");
    }
  }
  ASSERT_FALSE(volume.empty());
  ProgressLog log;
  EXPECT_EQ(drive(volume, log), -static_cast<int64_t>(Fat2ExFat::kTooSmall));
  EXPECT_EQ(log.finals(), 1);
}

// A disk the model knows as one whole-disk FAT32 volume, partitioned since
// (as tools leave a stick): sector 0 keeps the FAT32 boot sector in front of
// the new table, the old FAT lies behind it and an NTFS partition starts at
// sector 2048. Converting from sector 0 would destroy the table and the
// partition: the whole disk is refused before any write, saying why, for
// every table form some system reads (not only those the listing shows).
TEST_F(Fat2ExFatOnMacsim, AWholeDiskWithATableBesideItsOldBootSectorIsRefusedUntouched) {
  using Table = vctest::StaleBootSectorDisk::Table;
  const Table tables[] = {Table::Mbr, Table::MbrVendorType, Table::MbrPastTheEnd, Table::GptFullProtective};
  std::map<Table, std::pair<std::string, std::string>> disks;  // image and disk identifier
  for (Table table : tables) {
    const std::string name = vctest::staleDiskTableName(table);
    const std::string path = machine.makeImage(name + ".img", 302ull << 20);
    vctest::formatWholeDiskFat32(path, 302ull << 20);
    disks[table] = {path, machine.attach(path, true, "Old Stick " + name)};
    ASSERT_FALSE(disks[table].second.empty());
  }
  for (const auto& [table, disk] : disks) {
    for (int i = 0; i < 1200 && !device->GetFatFlagById(disk.second); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(device->GetFatFlagById(disk.second)) << vctest::staleDiskTableName(table);
  }
  device->UninitEnv();  // the model keeps what it saw before the disks were partitioned
  for (const auto& [table, disk] : disks) {
    SCOPED_TRACE(vctest::staleDiskTableName(table));
    const auto& [path, id] = disk;
    const auto stale = vctest::partitionBesideBootSector(path, table);
    const auto before = tool({"sha256sum", path}).out;
    ProgressLog log;
    EXPECT_EQ(drive(id, log), -static_cast<int64_t>(Fat2ExFat::kPartitionedDisk));
    EXPECT_EQ(log.finals(), 1);
    EXPECT_EQ(tool({"sha256sum", path}).out, before);
    vctest::expectStaleDiskFilesIntact(path, stale, table);
  }
}

TEST_F(Fat2ExFatOnMacsim, ParametersAreChecked) {
  ProgressLog log;
  int64_t err = 0;
  module.CreateTask(2);
  EXPECT_FALSE(module.AddTaskParameter(4, TaskParam("/dev/disk0s1"), &err));  // internal EFI partition
  EXPECT_EQ(err, -static_cast<int64_t>(Fat2ExFat::kDiskType));
  EXPECT_FALSE(module.AddTaskParameter(4, TaskParam("/dev/disk99s1"), &err));
  EXPECT_EQ(err, -static_cast<int64_t>(Fat2ExFat::kDiskType));
}

}  // namespace
