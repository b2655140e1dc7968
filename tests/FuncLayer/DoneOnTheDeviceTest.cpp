// Every engine that writes a disk says done only once its bytes are on the
// device, and fails when the device does not take them.
//
// The target is a loop device that the test keeps open with a second
// descriptor, as a disk monitor or udev's probe does, so the engine's close
// writes nothing back. Right after the engine reports success, before
// anything else closes, the loop device's backing file must read as the
// device does. On a target whose writes fail only when the kernel writes them
// back (a sparse image on a tmpfs with no room to grow), the engine must fail
// with a write error whose words say the disk did not take a write, and must
// not say done. A user who may write the disk (its node is theirs) but holds
// no capability gets the same as root: the work the device took is done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/CDiskIOHandle.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FuncLayer/DailyLogFile.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibBitLocker/BitLockerError.h"
#include "FuncLayer/LibBitLocker/BitLockerTurnOn.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "FuncLayer/VolumeFixtures.h"
#include "LibBitLocker/ConversionVolumes.h"
#include "support/FakeProgressClock.h"
#include "support/TempDir.h"
#include "support/WatchedTarget.h"
#include "support/WithoutCapabilities.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;
const std::string kPassword = "done on the device";
const std::string kBitLockerBench = std::string(VC_BIN_DIR) + "/bench_bitlocker";

// How an engine ended: whether it said done, and its words.
struct Outcome {
  bool done = false;
  std::string words;
};

// One writer: what its target holds before (made in `target`, a plain image
// file; a source it copies from is `work`/source.img), and the run on the
// device, given the path of that source.
struct Writer {
  const char* name;
  uint64_t bytes;  // of the target
  // Writes only over bytes the image holds, which a full tmpfs still takes.
  bool overwritesOnly;
  // A program of its own, which a user cannot start from a build folder
  // only its owner may enter.
  bool program;
  std::function<void(const std::string& target, const vctest::TempDir& work)> prepare;
  std::function<Outcome(const std::string& device, const std::string& source)> run;
};

std::string sourceOf(const vctest::TempDir& work) { return work / "source.img"; }

Outcome copyDisk(const std::string& source, const std::string& target, bool sectorBySector) {
  CTaskProgress progress(100, std::make_shared<vctest::TickingProgressClock>());
  CCopyDiskPendingOperation engine(&progress, nullptr);
  std::mutex m;
  std::vector<int32_t> values;
  progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t) {
    std::lock_guard<std::mutex> lock(m);
    values.push_back(value);
  });
  Outcome out;
  engine.SetFailureReason([&](const std::string& reason) { out.words = reason; });
  const bool ok = engine.ExecuteTask(source, target, sectorBySector);
  const bool reached100 = std::find(values.begin(), values.end(), 100) != values.end();
  EXPECT_EQ(ok, reached100) << "the bar and the answer agree";
  out.done = ok || reached100;
  if (!ok && !values.empty()) out.words += " (code " + std::to_string(values.back()) + ")";
  return out;
}

// A GPT disk of 24 MiB: NTFS with files in its first partition (copied by
// used clusters), pattern bytes in the second (copied whole).
void gptWithNtfs(const std::string& image, const vctest::TempDir& work) {
  vctest::makeSparse(image, 24 * kMiB);
  vctest::mustRun({"sgdisk", "-n", "1:2048:+12M", "-t", "1:0700", "-n", "2:0:+8M", "-t", "2:8300", image});
  const std::string ntfs = work / "ntfs.img";
  vctest::makeNtfsVolume(ntfs, 12 * kMiB, 4096, vctest::sampleFiles(61, {700000, 90000, 3 * kMiB}));
  vctest::embedImage(ntfs, image, 2048 * 512);
  vctest::writeAt(image, (2048 + 12 * 2048) * 512, vctest::patternBytes(8 * kMiB, 62));
}

Outcome tableResult(bool ok, const QMX::PartitionTable& table) { return {ok, ok ? "" : table.LastError().message}; }

Outcome convert(const std::string& device) {
  DiskDevice disk(device, nullptr, DiskDevice::Sectors::DeviceBlocks);
  if (!disk.Open()) return {false, "cannot open"};
  CDiskIOHandle read(disk.GetReadDev()), write(disk.GetWriteDev());
  CCallBackOperate bridge(nullptr, 100);
  const int result = Fat2ExFatConverter::Convert(&read, &write, 0, disk.GetTotalSectors(), &bridge);
  return {result == EXFAT_SUCCESS, bridge.Refusal() + " (result " + std::to_string(result) + ")"};
}

Outcome wipe(const std::string& device, DiskWiper::Scope scope) {
  DiskWiper wiper(DiskWiper::Services{nullptr, [](const vc::DeviceWindow&) { return false; }, {}, 4u << 20, 1});
  const DiskWiper::Result r = wiper.Wipe(device, WipeMethod::onePassRandom, {}, scope);
  return {r.ok(), r.text};
}

// The clone's raw copy of a partition into the target at 1 MiB, flushed as
// each raw copy of the engine is before its next step.
Outcome cloneRaw(const std::string& source, const std::string& device, bool whole) {
  CTaskProgress progress(100, std::make_shared<vctest::TickingProgressClock>());
  CloneOperation engine;
  engine.setTaskProgress(&progress);
  Outcome out;
  engine.setFailureReason([&](const std::string& reason) { out.words = reason; });
  CDiskIO from(source, nullptr), to(device, nullptr);
  out.done = engine.clonePartitionByIO(from, 0, to, kMiB, 12 * kMiB, 512, whole) && engine.flushed(to);
  return out;
}

// The turn-on as bench_bitlocker drives it: its words are the reason the
// bench prints.
Outcome turnOn(const std::string& device) {
  bitlocker::BitLockerTurnOn t(nullptr);
  bitlocker::BitLockerError e = t.open(device);
  if (e == bitlocker::BitLockerError::None) e = t.prepare(kPassword);
  if (e == bitlocker::BitLockerError::None) e = t.run(nullptr, nullptr);
  if (e == bitlocker::BitLockerError::None) return {true, ""};
  return {false, t.reason(e)};
}

std::unique_ptr<bitlocker::BitLockerManager> flushingEngine() { return std::make_unique<bitlocker::BitLockerManager>(); }

Outcome bitlockerResult(const vctest::bitlocker::Outcome& o) {
  return {o.finished(), std::string(bitlocker::describe(o.error)) + " " + o.exception};
}

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"disk copy, sector by sector, onto a larger disk", 32 * kMiB, false, false,
       [](const std::string&, const vctest::TempDir& work) { gptWithNtfs(sourceOf(work), work); },
       [](const std::string& device, const std::string& source) { return copyDisk(source, device, true); }},
      {"disk copy by used clusters", 24 * kMiB, false, false,
       [](const std::string&, const vctest::TempDir& work) { gptWithNtfs(sourceOf(work), work); },
       [](const std::string& device, const std::string& source) { return copyDisk(source, device, false); }},
      {"disk copy of a disk that is one NTFS volume", 16 * kMiB, false, false,
       [](const std::string&, const vctest::TempDir& work) {
         vctest::makeNtfsVolume(sourceOf(work), 16 * kMiB, 4096, vctest::sampleFiles(63, {2 * kMiB, 5000}));
       },
       [](const std::string& device, const std::string& source) { return copyDisk(source, device, false); }},
      {"the clone's raw copy of an NTFS partition by used clusters", 24 * kMiB, false, false,
       [](const std::string&, const vctest::TempDir& work) {
         vctest::makeNtfsVolume(sourceOf(work), 12 * kMiB, 4096, vctest::sampleFiles(67, {3 * kMiB, 70000}));
       },
       [](const std::string& device, const std::string& source) { return cloneRaw(source, device, false); }},
      {"the clone's raw copy of a partition block for block", 24 * kMiB, false, false,
       [](const std::string&, const vctest::TempDir& work) {
         vctest::writeFile(sourceOf(work), vctest::patternBytes(12 * kMiB, 68));
       },
       [](const std::string& device, const std::string& source) { return cloneRaw(source, device, true); }},
      {"a new GPT", 16 * kMiB, false, false,
       [](const std::string& target, const vctest::TempDir&) { vctest::makeSparse(target, 16 * kMiB); },
       [](const std::string& device, const std::string&) {
         DiskDevice disk(device, nullptr, DiskDevice::Sectors::DeviceBlocks);
         QMX::GptPartitionTable gpt(&disk);
         QMX::MbrPartitionTable mbr(&disk);
         std::vector<std::unique_ptr<QMX::Partition>> parts;
         struct One : QMX::Partition {
           uint64_t GetFirstLBA() const override { return 2048; }
           uint64_t GetLengthLBA() const override { return 8192; }
           QMX::PartitionType GetType() const override { return QMX::PartitionType::ExFat; }
           uint32_t GetSlot() const override { return 1; }
         };
         parts.push_back(std::make_unique<One>());
         const bool built = disk.Open() && gpt.CreateHeader() && gpt.CreatePartitionEntries(parts);
         gpt.SetProtectiveMbr(mbr.MakeProtectiveMbr());
         return tableResult(built && gpt.Save(), gpt);
       }},
      {"an MBR partition's new type", 16 * kMiB, true, false,
       [](const std::string& target, const vctest::TempDir&) {
         vctest::makeSparse(target, 16 * kMiB);
         ASSERT_EQ(vctest::runTool({"sfdisk", "-q", target}, "start=2048, size=8192, type=c\n").status, 0);
       },
       [](const std::string& device, const std::string&) {
         vctest::DailyLogFile log;
         DiskDevice disk(device, nullptr);
         QMX::MbrPartitionTable mbr(&disk);
         QMX::Partition* p = disk.Open() && mbr.Load() ? mbr.GetPartitionBySlot(1) : nullptr;
         const bool ok = p && p->SetType(QMX::PartitionType::ExFat);
         return Outcome{ok, log.text()};
       }},
      {"FAT32 converted to exFAT in place", 256 * kMiB, false, false,
       [](const std::string& target, const vctest::TempDir&) {
         vctest::makeFatVolume(target, 0, 256 * kMiB / 512, 32, 1, vctest::sampleFiles(64, {3 * kMiB, 40000, 700}));
       },
       [](const std::string& device, const std::string&) { return convert(device); }},
      {"a whole-disk wipe", 8 * kMiB, false, false,
       [](const std::string& target, const vctest::TempDir&) {
         vctest::makeSparse(target, 8 * kMiB);
         vctest::writeAt(target, kMiB, vctest::patternBytes(kMiB, 65));
       },
       [](const std::string& device, const std::string&) { return wipe(device, DiskWiper::Scope::Whole); }},
      {"a free-space wipe", 32 * kMiB, false, false,
       [](const std::string& target, const vctest::TempDir&) {
         vctest::makeNtfsVolume(target, 32 * kMiB, 4096, vctest::sampleFiles(66, {kMiB, 3000}));
       },
       [](const std::string& device, const std::string&) { return wipe(device, DiskWiper::Scope::FreeSpace); }},
      {"BitLocker turned on", 64 * kMiB, false, false,
       [](const std::string& target, const vctest::TempDir&) { vctest::bitlocker::makeNtfsWithFiles(target, 64 * kMiB); },
       [](const std::string& device, const std::string&) { return turnOn(device); }},
      {"BitLocker turned on by its bench", 64 * kMiB, false, true,
       [](const std::string& target, const vctest::TempDir&) { vctest::bitlocker::makeNtfsWithFiles(target, 64 * kMiB); },
       [](const std::string& device, const std::string&) {
         const auto r = vctest::runTool({kBitLockerBench, device, "--turn-on", "--password", kPassword});
         return Outcome{r.status == 0, r.out};
       }},
      {"BitLocker turned off", 64 * kMiB, false, false,
       [](const std::string& target, const vctest::TempDir&) {
         vctest::bitlocker::makeNtfsWithFiles(target, 64 * kMiB);
         const vctest::bitlocker::Outcome on = vctest::bitlocker::turnOn(target, kPassword);
         ASSERT_TRUE(on.finished()) << on.exception;
       },
       [](const std::string& device, const std::string&) {
         const bitlocker::Credential password{bitlocker::Credential::Kind::Password, kPassword};
         return bitlockerResult(vctest::bitlocker::turnOff(device, password, flushingEngine));
       }},
  };
  return all;
}

std::string wholeFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? vctest::readAt(path, 0, static_cast<size_t>(st.st_size)) : std::string();
}

// The first offset where two byte strings differ, for a message.
std::string firstDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  const auto at = std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
  return "first difference at byte " + std::to_string(at);
}

std::string rowName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name;
  for (char c : std::string(writers()[info.param].name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

std::vector<size_t> rows(bool withOverwritesOnly, bool withPrograms) {
  std::vector<size_t> out;
  for (size_t i = 0; i < writers().size(); ++i) {
    const Writer& w = writers()[i];
    if ((withOverwritesOnly || !w.overwritesOnly) && (withPrograms || !w.program)) out.push_back(i);
  }
  return out;
}

class DoneOnTheDevice : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    if (writer().program && !std::filesystem::exists(kBitLockerBench)) GTEST_SKIP() << "benchmarks not built";
  }
  const Writer& writer() const { return writers()[GetParam()]; }
  // The target image, made and prepared; what it held before the run.
  std::string prepared(const vctest::TempDir& work, std::string* before) const {
    const std::string image = work / "target.img";
    vctest::makeSparse(image, writer().bytes);
    writer().prepare(image, work);
    *before = wholeFile(image);
    return image;
  }
  // What the device shows (its cache included) is what reached the backing file.
  void expectOnTheDevice(const vctest::WatchedLoop& loop, const std::string& before) const {
    const std::string shown = loop.device(0, writer().bytes), reached = loop.backing(0, writer().bytes);
    EXPECT_NE(shown, before) << "the engine wrote nothing";
    EXPECT_TRUE(reached == shown) << firstDifference(reached, shown);
  }
};

TEST_P(DoneOnTheDevice, EveryByteIsOnTheDeviceWhenTheEngineSaysDone) {
  vctest::TempDir work;
  std::string before;
  const std::string image = prepared(work, &before);
  vctest::WatchedLoop loop(image, 512);
  ASSERT_TRUE(loop.ok()) << "losetup is not allowed here";
  const Outcome out = writer().run(loop.path(), sourceOf(work));
  ASSERT_TRUE(out.done) << out.words;
  expectOnTheDevice(loop, before);
  EXPECT_TRUE(loop.Detach());
}

// A user who owns the disk's node, as a desktop hands a removable disk to
// the person at its seat, but holds no capability: the work the device
// took is done for them as it is for root. The source a copy reads is
// handed to them open, since the test's folder is not theirs to enter.
using AUserWithoutCapabilities = DoneOnTheDevice;

TEST_P(AUserWithoutCapabilities, WhoOwnsTheDiskGetsTheWorkDoneOnTheDevice) {
  vctest::TempDir work;
  std::string before;
  const std::string image = prepared(work, &before);
  const std::string source = sourceOf(work);
  const bool copies = std::filesystem::exists(source);
  if (copies) std::filesystem::permissions(source, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  vctest::WatchedLoop loop(image, 512);
  ASSERT_TRUE(loop.ok()) << "losetup is not allowed here";
  ASSERT_TRUE(loop.HandTo(vctest::kNobody, vctest::kNoGroup));
  const std::string device = loop.path();
  const auto r = vctest::WithoutCapabilities::Run(
      vctest::kNobody, vctest::kNoGroup, copies ? std::vector<std::string>{source} : std::vector<std::string>{},
      [&](const std::vector<std::string>& handed, std::string* words) {
        const Outcome out = writer().run(device, handed.empty() ? std::string() : handed.front());
        *words = out.words;
        return out.done;
      });
  ASSERT_TRUE(r.ran) << r.text;
  ASSERT_TRUE(r.ok) << r.text;
  expectOnTheDevice(loop, before);
  EXPECT_TRUE(loop.Detach());
}

using DiskFailsAWrite = DoneOnTheDevice;

TEST_P(DiskFailsAWrite, TheWorkFailsAndSaysWhy) {
  vctest::TempDir work;
  std::string before;
  const std::string made = prepared(work, &before);
  vctest::ShortOfRoom room(writer().bytes + kMiB);
  ASSERT_TRUE(room.ok()) << "tmpfs cannot be mounted here";
  const std::string image = room / "target.img";
  vctest::mustRun({"cp", "--sparse=always", made, image});
  ASSERT_TRUE(room.NoMoreRoom());

  vctest::WatchedLoop loop(image, 512);
  ASSERT_TRUE(loop.ok()) << "losetup is not allowed here";
  const Outcome out = writer().run(loop.path(), sourceOf(work));
  EXPECT_FALSE(out.done) << "said done after the disk failed a write";
  EXPECT_NE(out.words.find("did not take a write"), std::string::npos) << out.words;
  EXPECT_TRUE(loop.Detach());
}

INSTANTIATE_TEST_SUITE_P(Writers, DoneOnTheDevice, ::testing::ValuesIn(rows(true, true)), rowName);
INSTANTIATE_TEST_SUITE_P(Writers, DiskFailsAWrite, ::testing::ValuesIn(rows(false, true)), rowName);
INSTANTIATE_TEST_SUITE_P(Writers, AUserWithoutCapabilities, ::testing::ValuesIn(rows(true, false)), rowName);

}  // namespace
