#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibPartitionTable/CRC32.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/CopyLayoutDisks.h"
#include "support/LoopDevice.h"
#include "support/StaleBootSectorDisk.h"
#include "support/TempDir.h"
#include "support/WatchedTarget.h"

namespace {

using vctest::TestFile;

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kSector = 512;
const std::string kMarker = "left alone by the copy";

// Every report passes the throttle: the clock moves on with every look.
class SteppingClock : public ProgressClock {
 public:
  uint64_t NowMs() override { return now_ += 1000; }
  bool WaitFor(std::unique_lock<std::mutex>&, std::condition_variable&, std::chrono::milliseconds,
               const std::function<bool()>& done) override {
    return done();
  }

 private:
  std::atomic<uint64_t> now_{1'000'000};
};

// Image files behind /dev/diskN names, with their own block sizes and windows.
class ImageNodes : public vc::DeviceNodes {
 public:
  void add(const std::string& node, const std::string& image, uint64_t length, uint32_t blockSize,
           bool writable = true) {
    vc::DeviceWindow w;
    w.identifier = w.wholeDisk = node.substr(5);
    w.backingPath = image;
    w.length = length;
    w.blockSize = blockSize;
    w.writable = writable;
    windows_[node] = w;
  }
  std::optional<vc::DeviceWindow> resolve(std::string_view path) const override {
    auto it = windows_.find(std::string(path));
    return it == windows_.end() ? std::nullopt : std::optional(it->second);
  }

 private:
  std::map<std::string, vc::DeviceWindow> windows_;
};

struct CopyRun {
  bool ok = false;
  std::vector<int32_t> values;

  std::vector<int32_t> failures() const {
    std::vector<int32_t> out;
    for (int32_t v : values)
      if (v < 0) out.push_back(v);
    return out;
  }
};

// Runs one copy. `stopAbove`: the stop flag is set from the progress
// callback once a value above it was reported.
CopyRun copyDisk(const std::string& source, const std::string& target, bool sectorBySector = false,
                 const vc::DeviceNodes* nodes = nullptr, int stopAbove = 1000) {
  CTaskProgress progress(100, std::make_shared<SteppingClock>());
  CCopyDiskPendingOperation engine(&progress, nodes);
  CopyRun run;
  std::mutex m;
  progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t) {
    std::lock_guard<std::mutex> lock(m);
    run.values.push_back(value);
    if (value > stopAbove) engine.SetStopFlag(true);
  });
  run.ok = engine.ExecuteTask(source, target, sectorBySector);
  return run;
}

int32_t code(uint32_t failure) { return static_cast<int32_t>(failure); }

void expectSucceeded(const CopyRun& run) {
  EXPECT_TRUE(run.ok);
  EXPECT_TRUE(run.failures().empty()) << run.failures().front();
  ASSERT_FALSE(run.values.empty());
  EXPECT_EQ(run.values.back(), 100);
}

void expectFailedOnce(const CopyRun& run, uint32_t failure) {
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.failures(), std::vector<int32_t>{code(failure)});
  ASSERT_FALSE(run.values.empty());
  EXPECT_EQ(run.values.back(), code(failure));
}

void putMarker(const std::string& image, uint64_t offset) { vctest::writeAt(image, offset, kMarker); }

void expectMarker(const std::string& image, uint64_t offset) {
  EXPECT_EQ(vctest::readAt(image, offset, kMarker.size()), kMarker) << "at byte " << offset;
}

struct Part {
  uint64_t first = 0;
  uint64_t length = 0;
  uint64_t offset() const { return first * kSector; }
  uint64_t bytes() const { return length * kSector; }
  bool operator==(const Part&) const = default;
};

std::vector<Part> partitions(const std::string& image) {
  std::vector<Part> parts;
  const nlohmann::json table = vctest::sfdiskTable(image);
  for (const auto& p : table["partitions"])
    parts.push_back({p["start"].get<uint64_t>(), p["size"].get<uint64_t>()});
  return parts;
}

void expectFatVolume(const std::string& disk, const Part& p, const std::vector<TestFile>& files,
                     const std::string& scratch) {
  vctest::extractRange(disk, p.offset(), p.bytes(), scratch);
  vctest::ToolOutput fsck = vctest::runToolStdout({"fsck.fat", "-n", scratch});
  EXPECT_EQ(fsck.status, 0) << fsck.out << fsck.err;
  for (const TestFile& f : files) EXPECT_EQ(vctest::fatFile(disk, p.offset(), f.name), f.bytes) << f.name;
}

void expectNtfsVolume(const std::string& disk, const Part& p, const std::vector<TestFile>& files,
                      const std::string& scratch) {
  vctest::extractRange(disk, p.offset(), p.bytes(), scratch);
  vctest::ToolOutput fix = vctest::runToolStdout({"ntfsfix", "-n", scratch});
  EXPECT_EQ(fix.status, 0) << fix.out << fix.err;
  for (const TestFile& f : files) EXPECT_EQ(vctest::ntfsFile(scratch, f.name), f.bytes) << f.name;
}

// ---- GPT: FAT32 and NTFS, onto a larger disk ---------------------------------

const std::vector<TestFile>& gptFatFiles() {
  static const std::vector<TestFile> files = [] {
    auto f = vctest::sampleFiles(40, {90000, 700, 1200000, 33000});
    f.push_back({"docs/inner.bin", vctest::patternBytes(150000, 45)});
    f.push_back({"late.bin", vctest::patternBytes(8 * 512 + 100, 77)});  // written by makeFatVolume
    return f;
  }();
  return files;
}

const std::vector<TestFile>& gptNtfsFiles() {
  static const std::vector<TestFile> files = vctest::sampleFiles(50, {400000, 3000, 2 * kMiB, 70000});
  return files;
}

// 96 MiB: FAT32 (OEM name set to MSDOS5.0) in 40 MiB at 1 MiB, NTFS with a
// fragmented $MFT in the next 40 MiB, free space behind.
void gptDisk(const std::string& image) {
  vctest::fromTemplate("copy-gpt", 96 * kMiB, [](const std::string& t) {
    vctest::mustRun({"sgdisk", "-n", "1:2048:+40M", "-t", "1:0700", "-n", "2:0:+40M", "-t", "2:0700", t});
    const std::vector<Part> parts = partitions(t);
    std::vector<TestFile> fat(gptFatFiles().begin(), gptFatFiles().end() - 1);
    vctest::makeFatVolume(t, parts[0].first, parts[0].length, 32, 1, fat);
    vctest::setOemName(t, parts[0].offset(), "MSDOS5.0");
    vctest::setOemName(t, parts[0].offset() + 6 * kSector, "MSDOS5.0");  // the backup boot sector
    vctest::TempDir dir;
    vctest::makeNtfsVolume(dir / "ntfs.img", parts[1].bytes(), 512, gptNtfsFiles());
    vctest::embedImage(dir / "ntfs.img", t, parts[1].offset());
  }, image);
}

TEST(CopyDisk, GptWithFatAndNtfsOntoALargerDisk) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  gptDisk(source);
  vctest::makeSparse(target, 160 * kMiB);
  const std::vector<Part> parts = partitions(source);
  ASSERT_EQ(parts.size(), 2u);
  // Free space near each partition's end: zeros on the source, a marker on the target.
  std::vector<uint64_t> skipped;
  for (const Part& p : parts) skipped.push_back(p.offset() + p.bytes() - kMiB);
  for (uint64_t at : skipped) {
    ASSERT_EQ(vctest::readAt(source, at, kMarker.size()), std::string(kMarker.size(), '\0'));
    putMarker(target, at);
  }

  expectSucceeded(copyDisk(source, target));

  vctest::ToolOutput verify = vctest::runToolStdout({"sgdisk", "-v", target});
  EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;
  const std::vector<Part> copied = partitions(target);
  ASSERT_EQ(copied, parts);
  // The usable area now reaches the target's end.
  EXPECT_NE(verify.out.find("free"), std::string::npos);
  const std::string info = vctest::runToolStdout({"sgdisk", "-p", target}).out;
  EXPECT_NE(info.find("last usable sector is 327646"), std::string::npos) << info;

  expectFatVolume(target, copied[0], gptFatFiles(), dir / "fat.img");
  expectNtfsVolume(target, copied[1], gptNtfsFiles(), dir / "ntfs.img");
  for (uint64_t at : skipped) expectMarker(target, at);
}

TEST(CopyDisk, SectorBySectorCopiesEveryBlock) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  gptDisk(source);
  vctest::makeSparse(target, 96 * kMiB);
  putMarker(target, 90 * kMiB);
  expectSucceeded(copyDisk(source, target, true));
  EXPECT_EQ(vctest::readAt(target, 0, 96 * kMiB), vctest::readAt(source, 0, 96 * kMiB));
}

// Block for block, the source's GPT must still be whole for a target of
// another size: the backup half at the target's end, both CRCs right, the
// protective entry spanning the target, every partition and byte in place.
TEST(CopyDisk, SectorBySectorLeavesAGptThatFitsTheTarget) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  gptDisk(source);
  const std::vector<Part> parts = partitions(source);
  const uint64_t dataStart = parts.front().offset(), dataBytes = parts.back().offset() + parts.back().bytes() - dataStart;
  for (uint64_t size : {96 * kMiB, 160 * kMiB, 96 * kMiB + 7 * kSector}) {
    SCOPED_TRACE("target of " + std::to_string(size) + " bytes");
    vctest::makeSparse(target, size);
    expectSucceeded(copyDisk(source, target, true));
    const vctest::ToolOutput verify = vctest::runToolStdout({"sgdisk", "-v", target});
    EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;
    const vctest::ToolOutput dump = vctest::runToolStdout({"sfdisk", "-d", target});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.err, "") << "sfdisk complains";
    const std::string info = vctest::runToolStdout({"sgdisk", "-p", target}).out;
    const uint64_t blocks = size / kSector;
    EXPECT_NE(info.find("last usable sector is " + std::to_string(blocks - 34)), std::string::npos) << info;
    EXPECT_EQ(partitions(target), parts);
    EXPECT_TRUE(vctest::readAt(target, dataStart, dataBytes) == vctest::readAt(source, dataStart, dataBytes));
  }
}

// A source whose own backup half is absent, damaged, or lies where the disk
// once ended is copied block for block onto a disk of its size as it is:
// the target's table is asked only for what the source had.
TEST(CopyDisk, SectorBySectorOntoADiskOfTheSameSizeKeepsTheSourcesOwnBackupHalf) {
  constexpr uint64_t size = 16 * kMiB;
  struct Damage {
    const char* name;
    std::function<void(const std::string& image)> apply;
  };
  const std::vector<Damage> damages = {
      {"no backup header", [](const std::string& s) { vctest::writeAt(s, size - kSector, std::string(kSector, '\0')); }},
      {"a backup header whose CRC fails", [](const std::string& s) { vctest::writeAt(s, size - kSector + 56, "\x5a"); }},
      {"a backup where the disk once ended",
       [](const std::string& s) { ASSERT_EQ(::truncate(s.c_str(), static_cast<off_t>(size + kMiB)), 0); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    vctest::TempDir dir;
    const std::string source = dir / "source.img", target = dir / "target.img";
    vctest::makeSparse(source, size);
    vctest::mustRun({"sgdisk", "-n", "1:2048:+12M", "-t", "1:0700", source});
    d.apply(source);
    const uint64_t bytes = std::filesystem::file_size(source);
    vctest::makeSparse(target, bytes);
    expectSucceeded(copyDisk(source, target, true));
    EXPECT_TRUE(vctest::readAt(target, 0, bytes) == vctest::readAt(source, 0, bytes));
  }
}

TEST(CopyDisk, AStopEndsTheCopyWithOneInterruptedCode) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  gptDisk(source);
  vctest::makeSparse(target, 96 * kMiB);
  const CopyRun run = copyDisk(source, target, false, nullptr, 20);
  expectFailedOnce(run, CCopyDiskPendingOperation::kInterrupted);
  EXPECT_GT(*std::max_element(run.values.begin(), run.values.end()), 20);
}

TEST(CopyDisk, AStopBeforeTheStartWritesNothing) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  gptDisk(source);
  vctest::makeSparse(target, 96 * kMiB);
  CTaskProgress progress(100, std::make_shared<SteppingClock>());
  std::vector<int32_t> values;
  progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t v, uint32_t) { values.push_back(v); });
  CCopyDiskPendingOperation engine(&progress, nullptr);
  engine.SetStopFlag(true);
  EXPECT_FALSE(engine.ExecuteTask(source, target, false));
  EXPECT_EQ(values.back(), code(CCopyDiskPendingOperation::kInterrupted));
  EXPECT_EQ(vctest::readAt(target, 0, kMiB), std::string(kMiB, '\0'));
}

TEST(CopyDisk, ATargetTooSmallForAPartitionIsOutOfBounds) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  gptDisk(source);
  vctest::makeSparse(target, 64 * kMiB);  // the second partition ends at 81 MiB
  for (bool sectorBySector : {false, true}) {
    expectFailedOnce(copyDisk(source, target, sectorBySector), CCopyDiskPendingOperation::kOutOfBounds);
    EXPECT_EQ(vctest::readAt(target, 0, 64 * kMiB), std::string(64 * kMiB, '\0')) << "written before the refusal";
  }
}

// ---- GPT with a larger entry array ---------------------------------------------

TEST(CopyDisk, BackupGptFollowsTheRealEntryArraySize) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  vctest::makeSparse(source, 8 * kMiB);
  vctest::mustRun({"sgdisk", "--resize-table=256", "-n", "1:2048:+2M", "-t", "1:8300", source});
  vctest::writeAt(source, 2048 * kSector + 4096, vctest::patternBytes(4096, 3));
  vctest::makeSparse(target, 20 * kMiB);
  expectSucceeded(copyDisk(source, target));
  vctest::ToolOutput verify = vctest::runToolStdout({"sgdisk", "-v", target});
  EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;
  const uint64_t n = 20 * kMiB / kSector;
  const std::string backup = vctest::readAt(target, (n - 1) * kSector, kSector);
  EXPECT_EQ(backup.substr(0, 8), "EFI PART");
  EXPECT_EQ(vctest::le64(backup, 72), n - 1 - 64);  // 256 entries of 128 bytes: 64 sectors
  EXPECT_EQ(vctest::readAt(target, 2048 * kSector, 2 * kMiB), vctest::readAt(source, 2048 * kSector, 2 * kMiB));
  // The protective entry covers the target.
  EXPECT_EQ(vctest::le32(vctest::readAt(target, 446 + 12, 4), 0), n - 1);
}

// ---- GPT of 4096-byte sectors, on loop devices -------------------------------------

constexpr uint64_t kBlock = 4096;

// 64 MiB of 4096-byte blocks, its table made by sgdisk on a loop device:
// NTFS of 4096-byte sectors in 24 MiB from block 256 (files in it, used
// clusters only are copied), then 32 MiB of pattern bytes in a partition of
// no known kind. The volumes are written once the device is gone.
void gpt4kDisk(const std::string& image, const std::vector<TestFile>& files, const vctest::TempDir& dir) {
  vctest::makeSparse(image, 64 * kMiB);
  {
    vctest::LoopDevice loop(image, 4096);
    ASSERT_FALSE(loop.path().empty()) << "losetup is not allowed here";
    vctest::mustRun({"sgdisk", "-n", "1:256:+24M", "-t", "1:0700", "-n", "2:6400:+32M", "-t", "2:8300", loop.path()});
    ASSERT_TRUE(loop.Detach());
  }
  const std::string ntfs = dir / "ntfs4k.img";
  vctest::makeSparse(ntfs, 24 * kMiB);
  vctest::mustRun({"mkntfs", "-F", "-Q", "-q", "-s", "4096", "-c", "4096", ntfs});
  for (const TestFile& f : files) {
    vctest::writeFile(dir / f.name, f.bytes);
    vctest::mustRun({"ntfscp", "-q", ntfs, dir / f.name, f.name});
  }
  vctest::embedImage(ntfs, image, 256 * kBlock);
  vctest::writeAt(image, 6400 * kBlock, vctest::patternBytes(32 * kMiB, 11));
}

// What a check of the target says, through its loop device, and the table
// as sfdisk reads it there.
struct TargetCheck {
  std::string verify;  // sgdisk -v
  std::string print;   // sgdisk -p
  nlohmann::json partitions;
};

TargetCheck checkTarget(const std::string& device) {
  const nlohmann::json table = nlohmann::json::parse(vctest::runToolStdout({"sfdisk", "--json", device}).out, nullptr, false);
  return {vctest::runToolStdout({"sgdisk", "-v", device}).out, vctest::runToolStdout({"sgdisk", "-p", device}).out,
          table.is_object() ? table["partitiontable"]["partitions"] : nlohmann::json()};
}

nlohmann::json startsAndSizes(const nlohmann::json& partitions) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& p : partitions) out.push_back({p.value("start", 0), p.value("size", 0)});
  return out;
}

class CopyDisk4k : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    gpt4kDisk(source, files, dir);
  }
  const std::vector<TestFile> files = vctest::sampleFiles(120, {300000, 5000, kMiB + 17});
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
};

// Copied block for block onto a target of 4096-byte blocks, equal, 7 blocks
// larger and 64 MiB larger: the table checks on the target, its backup half
// and protective MBR fit the target's size, and every block of the source's
// partitions is in place.
TEST_F(CopyDisk4k, SectorBySectorLeavesAGptThatFitsTheTarget) {
  for (uint64_t extra : {uint64_t{0}, 7 * kBlock, 64 * kMiB}) {
    SCOPED_TRACE("target larger by " + std::to_string(extra) + " bytes");
    vctest::makeSparse(target, 64 * kMiB + extra);
    vctest::LoopDevice from(source, 4096);
    vctest::WatchedLoop to(target, 4096);
    if (from.path().empty() || !to.ok()) GTEST_SKIP() << "losetup is not allowed here";
    expectSucceeded(copyDisk(from.path(), to.path(), true));
    // Read back while the watcher still holds the target: what its image holds is what the copy flushed.
    const uint64_t blocks = (64 * kMiB + extra) / kBlock;
    EXPECT_EQ(vctest::le32(vctest::readAt(target, 446 + 12, 4), 0), blocks - 1) << "the protective entry's size";
    EXPECT_TRUE(vctest::readAt(target, 256 * kBlock, 56 * kMiB) == vctest::readAt(source, 256 * kBlock, 56 * kMiB));
    const TargetCheck check = checkTarget(to.path());
    const nlohmann::json sourceParts = checkTarget(from.path()).partitions;
    ASSERT_TRUE(to.Detach() && from.Detach());
    EXPECT_NE(check.verify.find("No problems found"), std::string::npos) << check.verify;
    EXPECT_NE(check.print.find("last usable sector is " + std::to_string(blocks - 6)), std::string::npos) << check.print;
    EXPECT_EQ(startsAndSizes(check.partitions), startsAndSizes(sourceParts));
  }
}

// The same disk copied partition by partition: the NTFS volume of
// 4096-byte sectors by its used clusters, found whole by the ntfs-3g tools.
TEST_F(CopyDisk4k, ByUsedClustersOntoALargerTarget) {
  vctest::makeSparse(target, 128 * kMiB);
  vctest::LoopDevice from(source, 4096);
  vctest::WatchedLoop to(target, 4096);
  if (from.path().empty() || !to.ok()) GTEST_SKIP() << "losetup is not allowed here";
  expectSucceeded(copyDisk(from.path(), to.path()));
  // Read back while the watcher still holds the target: what its image holds is what the copy flushed.
  const std::string ntfs = dir / "copied-ntfs.img";
  vctest::extractRange(target, 256 * kBlock, 24 * kMiB, ntfs);
  EXPECT_TRUE(vctest::readAt(target, 6400 * kBlock, 32 * kMiB) == vctest::readAt(source, 6400 * kBlock, 32 * kMiB));
  const TargetCheck check = checkTarget(to.path());
  ASSERT_TRUE(to.Detach() && from.Detach());
  EXPECT_NE(check.verify.find("No problems found"), std::string::npos) << check.verify;
  ASSERT_EQ(check.partitions.size(), 2u);
  const vctest::ToolOutput fix = vctest::runToolStdout({"ntfsfix", "-n", ntfs});
  EXPECT_EQ(fix.status, 0) << fix.out << fix.err;
  for (const TestFile& f : files) EXPECT_EQ(vctest::ntfsFile(ntfs, f.name), f.bytes) << f.name;
}

// An MBR of 4096-byte blocks, made by sfdisk on a loop device: NTFS of
// 4096-byte sectors in 24 MiB of a 32 MiB partition, pattern bytes after it,
// then an extended partition whose first logical was deleted, so the EBR of
// the NTFS logical left stands at the extended partition's start. Copied by
// allocation onto an equal disk of 4096-byte blocks: sfdisk reads the same
// table there, the files read back, the bytes past the volume are in place,
// and the volume's free clusters are left alone.
TEST(CopyDisk4kMbr, AChainAndAVolumeSmallerThanItsPartitionKeepEveryBlock) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  vctest::makeSparse(source, 64 * kMiB);
  {
    vctest::LoopDevice loop(source, 4096);
    if (loop.path().empty()) GTEST_SKIP() << "losetup is not allowed here";
    vctest::mustRun({"sh", "-c", "printf '%s\\n' 'label: dos' 'start=256, size=8192, type=7' 'start=8448, type=5' "
                                 "'start=8704, size=2048, type=83' 'start=11008, size=4096, type=7' | sfdisk -q \"$0\" && "
                                 "sfdisk -q --delete \"$0\" 5",
                     loop.path()});
    ASSERT_TRUE(loop.Detach());
  }
  const auto files = vctest::sampleFiles(130, {700000, 3000});
  const auto logicalFiles = vctest::sampleFiles(131, {400000});
  const struct {
    uint64_t block, bytes;
    const std::vector<TestFile>& files;
  } volumes[] = {{256, 24 * kMiB, files}, {11008, 16 * kMiB, logicalFiles}};
  for (const auto& v : volumes) {
    const std::string ntfs = dir / "ntfs.img";
    vctest::makeSparse(ntfs, v.bytes);
    vctest::mustRun({"mkntfs", "-F", "-Q", "-q", "-s", "4096", "-c", "4096", ntfs});
    for (const TestFile& f : v.files) {
      vctest::writeFile(dir / f.name, f.bytes);
      vctest::mustRun({"ntfscp", "-q", ntfs, dir / f.name, f.name});
    }
    vctest::embedImage(ntfs, source, v.block * kBlock);
  }
  const uint64_t after = 256 * kBlock + 24 * kMiB, free = 256 * kBlock + 20 * kMiB;
  vctest::writeAt(source, after, vctest::patternBytes(8 * kMiB, 132));
  ASSERT_EQ(vctest::readAt(source, free, kMarker.size()), std::string(kMarker.size(), '\0'));
  vctest::makeSparse(target, 64 * kMiB);
  putMarker(target, free);

  vctest::LoopDevice from(source, 4096);
  vctest::WatchedLoop to(target, 4096);
  ASSERT_FALSE(from.path().empty() || !to.ok());
  expectSucceeded(copyDisk(from.path(), to.path()));
  // Read back while the watcher still holds the target: what its image holds is what the copy flushed.
  for (const auto& v : volumes) {
    const std::string copy = dir / "copy.img";
    vctest::extractRange(target, v.block * kBlock, v.bytes, copy);
    for (const TestFile& f : v.files) EXPECT_EQ(vctest::ntfsFile(copy, f.name), f.bytes) << f.name;
  }
  EXPECT_TRUE(vctest::readAt(target, after, 8 * kMiB) == vctest::readAt(source, after, 8 * kMiB)) << "past the volume";
  expectMarker(target, free);
  const auto table = [](const std::string& device) {
    std::string dump = vctest::runToolStdout({"sfdisk", "-d", device}).out;
    for (size_t at; (at = dump.find(device)) != std::string::npos;) dump.erase(at, device.size());
    return dump;
  };
  EXPECT_EQ(table(to.path()), table(from.path()));
  ASSERT_TRUE(to.Detach() && from.Detach());
}

// ---- MBR with primary and logical partitions -------------------------------------

TEST(CopyDisk, MbrWithALogicalPartition) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  vctest::makeSparse(source, 72 * kMiB);
  vctest::mustRun({"sh", "-c", "printf '%s\\n' 'start=2048, size=40960, type=6' 'start=45056, type=5' "
                               "'start=47104, size=32768, type=7' 'start=81920, size=24576, type=6' | sfdisk -q \"$0\"",
                   source});
  const std::vector<Part> parts = partitions(source);
  ASSERT_EQ(parts.size(), 4u);  // 1, the extended container, 5, 6
  const Part fat16 = parts[0], ntfs = parts[2], logicalFat = parts[3];
  const auto fatFiles = vctest::makeFatVolume(source, fat16.first, fat16.length, 16, 4, vctest::sampleFiles(60, {50000, 250000}));
  vctest::setOemName(source, fat16.offset(), "MSDOS5.0");
  const auto logicalFiles =
      vctest::makeFatVolume(source, logicalFat.first, logicalFat.length, 16, 1, vctest::sampleFiles(70, {20000, 600000}));
  vctest::setOemName(source, logicalFat.offset(), "BSD  4.4");
  const auto ntfsFiles = vctest::sampleFiles(80, {300000, 9000});
  vctest::makeNtfsVolume(dir / "ntfs.img", ntfs.bytes(), 4096, ntfsFiles);
  vctest::embedImage(dir / "ntfs.img", source, ntfs.offset());

  vctest::makeSparse(target, 72 * kMiB);
  std::vector<uint64_t> skipped = {fat16.offset() + fat16.bytes() - kMiB, ntfs.offset() + ntfs.bytes() - kMiB,
                                   logicalFat.offset() + logicalFat.bytes() - 256 * 1024};
  for (uint64_t at : skipped) putMarker(target, at);

  expectSucceeded(copyDisk(source, target));

  EXPECT_EQ(partitions(target), parts);
  expectFatVolume(target, fat16, fatFiles, dir / "p1.img");
  expectNtfsVolume(target, ntfs, ntfsFiles, dir / "p5.img");
  expectFatVolume(target, logicalFat, logicalFiles, dir / "p6.img");
  for (uint64_t at : skipped) expectMarker(target, at);
}

// A chain that is whole, if unusual, is copied partition by partition, every
// logical partition included. A chain that ends abnormally may hide
// partitions behind the break: the disk is copied sector by sector.
TEST(CopyDisk, MbrWithAnUnusualOrDamagedChainLosesNoPartition) {
  using vctest::kChainEbrs;
  const struct {
    const char* name;
    std::optional<uint32_t> link;  // new relative start of the second EBR's link
    bool whole;     // copied sector by sector
  } cases[] = {
      {"empty data entry", std::nullopt, false},
      {"link back to the first EBR", static_cast<uint32_t>(kChainEbrs[0] - 2048), true},
      {"link past the disk's end", 0x7FFFFFF0u, true},
  };
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  const std::vector<Part> logicals = {{2050, 50}, {3000, 50}, {4000, 50}};
  const uint64_t freeSpace = 16 * kMiB;  // inside the extended partition, in no logical one
  for (const auto& c : cases) {
    vctest::fromTemplate("ebr-chain", 32 * kMiB, vctest::makeEbrChainDisk, source);
    for (size_t i = 0; i < logicals.size(); ++i)
      vctest::writeAt(source, logicals[i].offset(), vctest::patternBytes(logicals[i].bytes(), 20 + static_cast<uint32_t>(i)));
    if (c.link) {  // the first EBR is at relative sector 0
      std::string link = vctest::readAt(source, kChainEbrs[1] * kSector + 446 + 16, 16);
      vctest::putLe32(link, 8, *c.link);
      vctest::writeAt(source, kChainEbrs[1] * kSector + 446 + 16, link);
    }
    vctest::makeSparse(target, 32 * kMiB);
    putMarker(target, freeSpace);

    expectSucceeded(copyDisk(source, target));

    for (const Part& p : logicals)
      EXPECT_EQ(vctest::readAt(target, p.offset(), p.bytes()), vctest::readAt(source, p.offset(), p.bytes()))
          << c.name << ", partition at " << p.first;
    if (c.whole) {
      EXPECT_TRUE(vctest::readAt(target, 0, 32 * kMiB) == vctest::readAt(source, 0, 32 * kMiB)) << c.name;
    } else {
      expectMarker(target, freeSpace);
      EXPECT_EQ(partitions(target), partitions(source)) << c.name;
    }
  }
}

// ---- Every block some system reads --------------------------------------------------

// Layouts whose sectors lie beyond what a partition's first volume names: an
// EBR moved far in front of its logical by a deletion, a chain out of disk
// order, a dynamic disk's second volume and database, data past a volume's
// end. Each copy onto an equal disk keeps the table as sfdisk reads it and
// every file and byte of data, while the free clusters of the volumes it
// trusts are still left alone.
TEST(CopyDisk, EveryBlockASystemReadsReachesTheTarget) {
  using vctest::LayoutDisk;
  for (LayoutDisk::Kind kind : LayoutDisk::kAll) {
    SCOPED_TRACE(vctest::layoutDiskName(kind));
    vctest::TempDir dir;
    const std::string source = dir / "source.img", target = dir / "target.img";
    const LayoutDisk disk = vctest::makeLayoutDisk(source, kind);
    vctest::makeSparse(target, disk.bytes);
    for (uint64_t at : disk.freeClusters) {
      ASSERT_EQ(vctest::readAt(source, at, kMarker.size()), std::string(kMarker.size(), '\0'));
      putMarker(target, at);
    }

    expectSucceeded(copyDisk(source, target));

    vctest::expectLayoutDiskCopied(source, target, disk);
    for (uint64_t at : disk.freeClusters) expectMarker(target, at);
  }
}

// A GPT disk read two ways: sector 0 as a hybrid MBR naming a range of data
// no GPT entry names (far from any partition), or a GPT entry in use that
// lies past the usable area its header gives (the kernel still lists it).
// Either range reaches the target.
void setLastUsable(const std::string& image, uint64_t headerSector, uint64_t lastUsable) {
  std::string header = vctest::readAt(image, headerSector * kSector, 92);
  vctest::putLe64(header, 48, lastUsable);
  vctest::putLe32(header, 16, 0);
  vctest::putLe32(header, 16, CRC32::chksum(reinterpret_cast<const unsigned char*>(header.data()), 92));
  vctest::writeAt(image, headerSector * kSector, header);
}

TEST(CopyDisk, AGptWhoseSectorsNameMoreThanItsListIsCopiedWithAllOfIt) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  const uint64_t bytes = 160 * kMiB, blocks = bytes / kSector;
  const struct {
    const char* name;
    Part data;
    std::function<void()> make;
  } cases[] = {
      {"hybrid MBR entry outside every GPT partition", {20480, 32768},
       [&] {
         std::string entry(16, '\0');
         entry[4] = 0x0C;
         vctest::putLe32(entry, 8, 20480);
         vctest::putLe32(entry, 12, 32768);
         vctest::writeAt(source, 446 + 16, entry);
       }},
      {"GPT entry past the usable area", {250000, 40000},
       [&] {
         vctest::mustRun({"sgdisk", "-n", "3:250000:+40000", source});
         setLastUsable(source, 1, 249999);
         setLastUsable(source, blocks - 1, 249999);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vctest::makeSparse(source, bytes);
    vctest::mustRun({"sgdisk", "-n", "1:2048:+8M", "-n", "2:200704:+16M", source});
    c.make();
    vctest::writeAt(source, c.data.offset(), vctest::patternBytes(c.data.bytes(), 61));
    vctest::makeSparse(target, bytes);

    expectSucceeded(copyDisk(source, target));

    EXPECT_TRUE(vctest::readAt(target, c.data.offset(), c.data.bytes()) == vctest::readAt(source, c.data.offset(), c.data.bytes()));
    EXPECT_EQ(vctest::readAt(target, 0, kSector), vctest::readAt(source, 0, kSector));
    EXPECT_EQ(vctest::sfdiskDump(target), vctest::sfdiskDump(source));
  }
}

// ---- Disks that are one volume ----------------------------------------------------

// 6144 clusters of 8 sectors: the bitmap's units end 7 sectors before the
// backup boot sector in the disk's last block.
TEST(CopyDisk, WholeDiskNtfsIncludingItsBackupBootSector) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  const uint64_t size = 24 * kMiB + 4096;
  const auto files = vctest::sampleFiles(90, {500000, 4000});
  vctest::makeNtfsVolume(source, size, 4096, files);
  vctest::makeSparse(target, 32 * kMiB);
  const uint64_t skipped = 20 * kMiB;
  ASSERT_EQ(vctest::readAt(source, skipped, kMarker.size()), std::string(kMarker.size(), '\0'));
  putMarker(target, skipped);

  expectSucceeded(copyDisk(source, target));

  const uint64_t last = size - kSector;
  EXPECT_EQ(vctest::readAt(target, last + 3, 4), "NTFS");
  EXPECT_EQ(vctest::readAt(target, last, kSector), vctest::readAt(source, last, kSector));
  expectNtfsVolume(target, Part{0, size / kSector}, files, dir / "copy.img");
  expectMarker(target, skipped);
}

// NTFS that Windows hibernated or left with work in its journal: its $Bitmap
// may miss clusters Windows already wrote (here bytes in a cluster the
// bitmap calls free), so the copy takes every block.
TEST(CopyDisk, WholeDiskNtfsWindowsDidNotShutDownFullyIsCopiedBlockForBlock) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  const uint64_t size = 24 * kMiB + 4096;
  vctest::makeNtfsVolume(source, size, 4096, vctest::sampleFiles(91, {300000}));
  const std::string pristine = dir / "pristine.img";
  vctest::copySparse(source, pristine);
  const std::vector<std::pair<const char*, std::function<void()>>> marks = {
      {"hibernated", [&] { vctest::putNtfsHiberfile(source, "HIBR"); }},
      {"journal with work", [&] { vctest::putNtfsRestartPages(source, false); }},
  };
  for (const auto& [what, mark] : marks) {
    SCOPED_TRACE(what);
    vctest::copySparse(pristine, source);
    mark();
    ASSERT_NE(vctest::ntfs3gProbe(source), 0);
    ASSERT_EQ(vctest::readAt(source, 20 * kMiB, kMarker.size()), std::string(kMarker.size(), '\0'));
    vctest::writeAt(source, 20 * kMiB, "written by Windows, not yet in $Bitmap");
    vctest::makeSparse(target, 32 * kMiB);
    expectSucceeded(copyDisk(source, target));
    EXPECT_TRUE(vctest::readAt(target, 0, size) == vctest::readAt(source, 0, size)) << "a block was not copied";
  }
}

// The backup boot sector in the source's last block does not fit: nothing of
// the volume may reach the target before the refusal.
TEST(CopyDisk, WholeDiskNtfsOntoASmallerTargetWritesNothing) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  vctest::makeSparse(source, 8 * kMiB);
  vctest::mustRun({"mkntfs", "-F", "-Q", "-q", "-c", "4096", source});
  vctest::makeSparse(target, 4 * kMiB);
  expectFailedOnce(copyDisk(source, target), CCopyDiskPendingOperation::kOutOfBounds);
  EXPECT_TRUE(vctest::readAt(target, 0, 4 * kMiB) == std::string(4 * kMiB, '\0')) << "written before the refusal";
}

// mkfs.fat names itself in the OEM field and leaves the MBR slots empty: the
// probe calls it an MBR disk with no partitions, which is copied whole.
TEST(CopyDisk, WholeDiskFatFromMkfsIsCopiedWhole) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  vctest::makeSparse(source, 40 * kMiB);
  const auto files = vctest::makeFatVolume(source, 0, 40 * kMiB / kSector, 32, 1, vctest::sampleFiles(95, {70000}));
  vctest::makeSparse(target, 40 * kMiB);
  expectSucceeded(copyDisk(source, target));
  EXPECT_EQ(vctest::readAt(target, 0, 40 * kMiB), vctest::readAt(source, 0, 40 * kMiB));
}

TEST(CopyDisk, WholeDiskFat12FallsBackToEveryBlock) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  vctest::makeSparse(source, 4 * kMiB);
  vctest::mustRun({"mkfs.fat", "-F", "12", source});
  vctest::setOemName(source, 0, "MSDOS5.0");
  vctest::writeAt(source, 3 * kMiB, "data in a cluster the map would not know");
  vctest::makeSparse(target, 4 * kMiB);
  expectSucceeded(copyDisk(source, target));
  EXPECT_EQ(vctest::readAt(target, 0, 4 * kMiB), vctest::readAt(source, 0, 4 * kMiB));
}

// ---- Volumes not closed cleanly ---------------------------------------------------------

// NTFS left marked dirty by a crash, one file's clusters set in no bit of
// $Bitmap: only its file record knows them. The copy takes every block, so
// the file reads back and the volume is still marked for its check.
TEST(CopyDisk, WholeDiskNtfsMarkedDirtyKeepsAFileOnlyItsMftKnows) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  const uint64_t size = 24 * kMiB + 4096;
  const auto files = vctest::sampleFiles(92, {400000, 3 * kMiB, 5000});
  vctest::makeNtfsVolume(source, size, 4096, files);
  vctest::crashNtfsVolume(source, files[1].name);
  vctest::makeSparse(target, 32 * kMiB);

  expectSucceeded(copyDisk(source, target));

  EXPECT_TRUE(vctest::readAt(target, 0, size) == vctest::readAt(source, 0, size)) << "a block was not copied";
  const std::string copy = dir / "copy.img";
  vctest::extractRange(target, 0, size, copy);
  EXPECT_TRUE(vctest::ntfsMarkedDirty(copy));
  for (const TestFile& f : files) EXPECT_EQ(vctest::ntfsFile(copy, f.name, true), f.bytes) << f.name;
}

// The same marks on the volumes of a GPT disk: the FAT32 partition with a
// mark of a system that did not close it (and bytes in a cluster its FAT
// calls free), the NTFS one marked dirty with a file only its MFT knows.
// Each marked partition reaches the target whole.
TEST(CopyDisk, PartitionsNotClosedCleanlyAreCopiedWhole) {
  using vctest::FatMark;
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  const std::optional<FatMark> cases[] = {FatMark::Mounted, FatMark::NoCleanShutdown, FatMark::HardError, std::nullopt};
  for (const std::optional<FatMark>& fat : cases) {
    SCOPED_TRACE(fat ? std::string("FAT32, ") + vctest::fatMarkName(*fat) : std::string("NTFS marked dirty"));
    gptDisk(source);
    const std::vector<Part> parts = partitions(source);
    ASSERT_EQ(parts.size(), 2u);
    const Part marked = fat ? parts[0] : parts[1];
    if (fat) {
      vctest::markFat(source, marked.offset(), *fat);
      const uint64_t freeCluster = marked.offset() + 36 * kMiB;
      ASSERT_EQ(vctest::readAt(source, freeCluster, kMarker.size()), std::string(kMarker.size(), '\0'));
      vctest::writeAt(source, freeCluster, "written before the crash, not yet in the FAT");
    } else {
      const std::string ntfs = dir / "ntfs.img";
      vctest::extractRange(source, marked.offset(), marked.bytes(), ntfs);
      vctest::crashNtfsVolume(ntfs, gptNtfsFiles()[2].name);
      vctest::embedImage(ntfs, source, marked.offset());
    }
    vctest::makeSparse(target, 96 * kMiB);

    expectSucceeded(copyDisk(source, target));

    EXPECT_EQ(partitions(target), parts);
    const auto volumeOf = [&](const std::string& disk) { return vctest::readAt(disk, marked.offset(), marked.bytes()); };
    EXPECT_TRUE(volumeOf(target) == volumeOf(source)) << "a block of the marked volume was not copied";
    if (fat) {
      for (const TestFile& f : gptFatFiles())
        EXPECT_EQ(vctest::fatFile(target, marked.offset(), f.name), f.bytes) << f.name;
    } else {
      const std::string copy = dir / "copy.img";
      vctest::extractRange(target, marked.offset(), marked.bytes(), copy);
      for (const TestFile& f : gptNtfsFiles()) EXPECT_EQ(vctest::ntfsFile(copy, f.name, true), f.bytes) << f.name;
    }
  }
}

// Partitions marked clean whose file records name clusters the map calls
// free (a driver's fault; fsck.fat and ntfsclone's accounting report it):
// a FAT32 file whose chain both FATs call free, an NTFS file whose clusters
// $Bitmap calls free. Each such partition reaches the target whole, and the
// file with it: ntfscat reads it from the copy, and mtools does once the
// copy gets the FATs the volume had before the damage.
TEST(CopyDisk, PartitionsWhoseFilesLieOutsideTheirMapsAreCopiedWhole) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img", copy = dir / "copy.img";
  for (const bool fat : {true, false}) {
    SCOPED_TRACE(fat ? "FAT32" : "NTFS");
    gptDisk(source);
    const std::vector<Part> parts = partitions(source);
    ASSERT_EQ(parts.size(), 2u);
    const Part damaged = fat ? parts[0] : parts[1];
    const std::string fatsBefore = vctest::readAt(source, damaged.offset(), kMiB);
    vctest::extractRange(source, damaged.offset(), damaged.bytes(), copy);
    if (fat) {
      vctest::damageFatChain(copy, 0, gptFatFiles()[2].name, vctest::FatChainDamage::Freed);
      ASSERT_FALSE(vctest::fsckFatPasses(copy));
    } else {
      vctest::freeNtfsFileInBitmap(copy, gptNtfsFiles()[2].name);
      ASSERT_FALSE(vctest::ntfsAccountingPasses(copy));
    }
    vctest::embedImage(copy, source, damaged.offset());
    vctest::makeSparse(target, 96 * kMiB);

    expectSucceeded(copyDisk(source, target));

    EXPECT_EQ(partitions(target), parts);
    const auto volumeOf = [&](const std::string& disk) { return vctest::readAt(disk, damaged.offset(), damaged.bytes()); };
    EXPECT_TRUE(volumeOf(target) == volumeOf(source)) << "a block of the damaged volume was not copied";
    vctest::extractRange(target, damaged.offset(), damaged.bytes(), copy);
    if (fat) {
      vctest::writeAt(copy, 0, fatsBefore);
      for (const TestFile& f : gptFatFiles()) EXPECT_EQ(vctest::fatFile(copy, 0, f.name), f.bytes) << f.name;
    } else {
      for (const TestFile& f : gptNtfsFiles()) EXPECT_EQ(vctest::ntfsFile(copy, f.name), f.bytes) << f.name;
    }
  }
}

// ---- Block 0 read two ways ----------------------------------------------------------------

// Boot code of a whole-disk volume whose bytes at 446 happen to read as a
// table: one entry of type 0x07 from sector 2048, 1024 sectors, the other
// three empty. The listing's strict rule accepts it.
void putPhantomTable(const std::string& image) {
  std::string entries(64, '\0');
  entries[4] = 0x07;
  vctest::putLe32(entries, 8, 2048);
  vctest::putLe32(entries, 12, 1024);
  vctest::writeAt(image, 446, entries);
}

struct Superfloppy {
  const char* name;
  uint64_t bytes;
  std::function<void(const std::string&, std::vector<TestFile>&)> make;
  // Every file of the volume at the start of `disk` reads back.
  std::function<void(const std::string& disk, const std::vector<TestFile>&, const std::string& scratch)> check;
};

const std::vector<Superfloppy>& superfloppies() {
  static const auto fat = [](int bits, int perCluster, uint64_t bytes) {
    return [=](const std::string& image, std::vector<TestFile>& files) {
      vctest::makeSparse(image, bytes);
      files = vctest::makeFatVolume(image, 0, bytes / kSector, bits, perCluster, vctest::sampleFiles(96, {bytes / 4, 7000}));
      vctest::setOemName(image, 0, "MSDOS5.0");
    };
  };
  static const auto fatCheck = [](const std::string& disk, const std::vector<TestFile>& files, const std::string&) {
    for (const TestFile& f : files) EXPECT_EQ(vctest::fatFile(disk, 0, f.name), f.bytes) << f.name;
  };
  static const std::vector<Superfloppy> all = {
      {"NTFS", 24 * kMiB + 4096,
       [](const std::string& image, std::vector<TestFile>& files) {
         files = vctest::sampleFiles(97, {2 * kMiB, 300000, 9000});
         vctest::makeNtfsVolume(image, 24 * kMiB + 4096, 4096, files);
       },
       [](const std::string& disk, const std::vector<TestFile>& files, const std::string& scratch) {
         vctest::extractRange(disk, 0, 24 * kMiB + 4096, scratch);
         for (const TestFile& f : files) EXPECT_EQ(vctest::ntfsFile(scratch, f.name), f.bytes) << f.name;
       }},
      {"FAT32", 40 * kMiB, fat(32, 1, 40 * kMiB), fatCheck},
      {"FAT12", 4 * kMiB, fat(12, 4, 4 * kMiB), fatCheck},
  };
  return all;
}

// A system reads the phantom table (sfdisk lists its partition); the volume
// is the disk's real content. Onto an equal disk every block is copied;
// onto one that holds the phantom partition but not the volume, the copy is
// refused with the target untouched. Never a success with less.
TEST(CopyDisk, ASuperfloppyWhoseBootCodeReadsAsATableIsCopiedWholeOrRefused) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  for (const Superfloppy& floppy : superfloppies()) {
    SCOPED_TRACE(floppy.name);
    std::vector<TestFile> files;
    floppy.make(source, files);
    putPhantomTable(source);
    const std::vector<Part> phantom = partitions(source);
    ASSERT_EQ(phantom, (std::vector<Part>{{2048, 1024}})) << "sfdisk does not read the phantom table";
    floppy.check(source, files, dir / "scratch.img");

    vctest::makeSparse(target, floppy.bytes);
    expectSucceeded(copyDisk(source, target));
    EXPECT_TRUE(vctest::readAt(target, 0, floppy.bytes) == vctest::readAt(source, 0, floppy.bytes))
        << "a block was not copied";
    floppy.check(target, files, dir / "scratch.img");

    const uint64_t smaller = 3 * kMiB;
    vctest::makeSparse(target, smaller);
    expectFailedOnce(copyDisk(source, target), CCopyDiskPendingOperation::kOutOfBounds);
    EXPECT_TRUE(vctest::readAt(target, 0, smaller) == std::string(smaller, '\0')) << "written before the refusal";
  }
}

// A disk partitioned after it held one FAT32 volume, the old boot sector in
// front of the table, in each table form (sfdisk or sgdisk accepts each):
// onto a larger disk the NTFS partition reads back whole and the target
// holds the same table, accepted by the same tool.
TEST(CopyDisk, AStaleBootSectorInFrontOfATableLosesNoPartition) {
  using Table = vctest::StaleBootSectorDisk::Table;
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  for (Table table : {Table::Mbr, Table::MbrVendorType, Table::MbrPastTheEnd, Table::GptFullProtective}) {
    SCOPED_TRACE(vctest::staleDiskTableName(table));
    using Disk = vctest::StaleBootSectorDisk;
    const Disk disk = vctest::makeStaleBootSectorDisk(source, Disk::kBytes, table);
    const uint64_t at = Disk::kPartitionSector * kSector, length = vctest::staleDiskPartitionBytes(Disk::kBytes, table);
    const bool gpt = table == Table::GptFullProtective;
    const auto tableChecks = [gpt](const std::string& image) {
      if (gpt) return vctest::runToolStdout({"sgdisk", "-v", image}).out.find("No problems found") != std::string::npos;
      const vctest::ToolOutput dump = vctest::runToolStdout({"sfdisk", "-d", image});
      return dump.status == 0 && dump.err.empty();
    };
    ASSERT_TRUE(tableChecks(source));
    vctest::makeSparse(target, 96 * kMiB);

    expectSucceeded(copyDisk(source, target));

    const std::string copy = dir / "ntfs.img";
    vctest::extractRange(target, at, length, copy);
    for (const auto& [name, bytes] : disk.files) EXPECT_EQ(vctest::ntfsFile(copy, name), bytes) << name;
    EXPECT_TRUE(tableChecks(target));
    EXPECT_EQ(partitions(target), partitions(source));
  }
}

// ---- Devices that refuse --------------------------------------------------------------

TEST(CopyDisk, DeviceFailuresAreReportedOnce) {
  vctest::TempDir dir;
  const std::string source = dir / "source.img", target = dir / "target.img";
  vctest::makeSparse(source, 8 * kMiB);
  vctest::writeAt(source, 0, vctest::patternBytes(kMiB, 5));
  vctest::makeSparse(target, 8 * kMiB);
  ImageNodes nodes;
  nodes.add("/dev/disk2", source, 8 * kMiB, 512);
  nodes.add("/dev/disk3", target, 8 * kMiB, 4096);
  nodes.add("/dev/disk4", source, 16 * kMiB, 512);  // reaches past the file's end
  nodes.add("/dev/disk5", target, 16 * kMiB, 512);
  nodes.add("/dev/disk6", target, 8 * kMiB, 512, false);

  expectFailedOnce(copyDisk("/dev/disk2", "/dev/disk3", true, &nodes), CCopyDiskPendingOperation::kSectorSizeInconsistent);
  expectFailedOnce(copyDisk("/dev/disk9", "/dev/disk3", true, &nodes), CCopyDiskPendingOperation::kSectorSizeInconsistent);
  EXPECT_EQ(vctest::readAt(target, 0, kMiB), std::string(kMiB, '\0'));
  expectFailedOnce(copyDisk("/dev/disk4", "/dev/disk5", true, &nodes), CCopyDiskPendingOperation::kReadError);
  expectFailedOnce(copyDisk("/dev/disk2", "/dev/disk6", true, &nodes), CCopyDiskPendingOperation::kWriteError);
}

}  // namespace
