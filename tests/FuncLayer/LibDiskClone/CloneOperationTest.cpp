// The disk clone engine's parts that need no machine: the raw copy on image
// files (progress, short reads, ranges, block sizes, FAT12), the restore
// tool's progress lines, and how the tools' answers are judged (exit status
// and words), with a runner that answers what each test scripts.
#include "FuncLayer/LibDiskClone/CloneOperation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/ScriptedTools.h"
#include "FuncLayer/VolumeFixtures.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "Platform/ProcessRunner.h"
#include "support/FakeProgressClock.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

constexpr uint64_t MiB = 1ull << 20;
// Errors reach the progress callback as int32 values, in the same channel as the percentages, so
// the codes are cast once here for comparison.
constexpr int32_t kReadError = static_cast<int32_t>(CloneOperation::kReadError);
constexpr int32_t kOutOfBounds = static_cast<int32_t>(CloneOperation::kOutOfBounds);
constexpr int32_t kSectorSize = static_cast<int32_t>(CloneOperation::kSectorSizeInconsistent);
constexpr int32_t kAsrCopyError = static_cast<int32_t>(CloneOperation::kAsrCopyError);

// The bytes wrap at 256, and i * 7 alone would repeat every 256 bytes. The term i / 511 shifts the
// pattern along the file: 4 MiB further on it has grown by 8208 or 8209, which is 16 or 17 modulo
// 256, so two swapped chunks do not compare equal.
std::string bytesOf(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 511);
  return s;
}

// Every value the engine reports.
struct Reports {
  // Both times are zero so that values following each other quickly are not held back from the
  // callback.
  CTaskProgress progress{100, std::make_shared<vctest::TickingProgressClock>(), [] {
                           CTaskProgressTiming t;
                           t.throttleMs = 0;
                           t.stageSettleMs = 0;
                           return t;
                         }()};
  std::vector<int32_t> values;
  Reports() {
    progress.SetCallback(nullptr, [this](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t) { values.push_back(value); });
  }
};

class RawCopy : public ::testing::Test {
 protected:
  RawCopy() { engine.setTaskProgress(&reports.progress); }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    vctest::writeFile(path, bytes);
    return path;
  }
  vctest::TempDir dir;
  Reports reports;
  CloneOperation engine;
};

TEST_F(RawCopy, ChunksOfFourMiBWithTheStagePercentages) {
  const std::string data = bytesOf(10 * MiB, 3);
  CDiskIO source(file("source.img", data), nullptr);
  CDiskIO target(file("target.img", std::string(12 * MiB, '\0')), nullptr);
  // Neither NTFS nor FAT: copied whole, at 1 MiB into the target.
  ASSERT_TRUE(engine.clonePartitionByIO(source, 0, target, MiB, 10 * MiB, 512));
  // The chunks are 4, 4 and 2 MiB: 4 of 10 is 40, 8 of 10 is 80, then 100.
  EXPECT_EQ(reports.values, (std::vector<int32_t>{40, 80, 100}));
  target.Close();
  EXPECT_EQ(vctest::readFile(dir / "target.img").substr(MiB, 10 * MiB), data);
}

TEST_F(RawCopy, ARangeOfNothingAndAStageWithoutLengthReportNothing) {
  CDiskIO source(file("source.img", bytesOf(MiB, 1)), nullptr);
  CDiskIO target(file("target.img", std::string(MiB, '\0')), nullptr);
  EXPECT_TRUE(engine.copyBySector(source, 0, target, 0, 0, 512));
  // No stage length was set: the copy moves bytes but has no percentage.
  EXPECT_TRUE(engine.copyBySector(source, 0, target, 0, MiB, 512));
  EXPECT_TRUE(reports.values.empty());
}

TEST_F(RawCopy, AShortReadEndsTheCopyWithItsError) {
  const std::string path = file("source.img", bytesOf(8 * MiB, 5));
  CDiskIO source(path, nullptr);  // its size is read now
  // The cut comes after the open: the device still believes in 8 MiB, so the range check lets the
  // copy start. The first chunk is whole, the second finds 1 MiB instead of 4.
  ASSERT_EQ(::truncate(path.c_str(), 5 * MiB), 0);
  const std::string marker(8 * MiB, 'M');
  CDiskIO target(file("target.img", marker), nullptr);
  EXPECT_FALSE(engine.copyBySector(source, 0, target, 0, 8 * MiB, 512));
  ASSERT_FALSE(reports.values.empty());
  EXPECT_EQ(reports.values.back(), kReadError);
  target.Close();
  const std::string after = vctest::readFile(dir / "target.img");
  EXPECT_EQ(after.substr(0, 4 * MiB), bytesOf(8 * MiB, 5).substr(0, 4 * MiB));
  EXPECT_EQ(after.substr(4 * MiB), marker.substr(4 * MiB)) << "nothing of the short chunk is written";
}

TEST_F(RawCopy, RangesOutsideADeviceAndBlockSizesThatDifferWriteNothing) {
  const std::string marker(MiB, 'M');
  CDiskIO source(file("source.img", bytesOf(4 * MiB, 2)), nullptr);
  CDiskIO small(file("small.img", marker), nullptr);
  // Three ways to miss a range: 4 MiB into a 1 MiB image, 1 MiB that starts one sector in and ends
  // 512 bytes past the end, and a start at byte 100. The last lies within both images but gets the
  // same code.
  EXPECT_FALSE(engine.copyBySector(source, 0, small, 0, 4 * MiB, 512));
  EXPECT_EQ(reports.values.back(), kOutOfBounds);
  EXPECT_FALSE(engine.copyBySector(source, 0, small, 512, MiB, 512));
  EXPECT_EQ(reports.values.back(), kOutOfBounds);
  EXPECT_FALSE(engine.copyBySector(source, 100, small, 0, 512, 512)) << "not on a sector";
  EXPECT_EQ(reports.values.back(), kOutOfBounds);

  // The geometry is given before the file is opened, so this target counts in sectors of 4096
  // bytes while the copy is asked for 512. The range itself would fit.
  GeometryInfo wide;
  wide.u32BytesPerSector = 4096;
  CDiskIO wideTarget(wide, nullptr);
  ASSERT_TRUE(wideTarget.OpenForRead(file("wide.img", marker)));
  EXPECT_FALSE(engine.clonePartitionByIO(source, 0, wideTarget, 0, MiB, 512));
  EXPECT_EQ(reports.values.back(), kSectorSize);
  small.Close();
  wideTarget.Close();
  EXPECT_EQ(vctest::readFile(dir / "small.img"), marker);
  EXPECT_EQ(vctest::readFile(dir / "wide.img"), marker);
}

// A FAT12 volume has no used-cluster map the engine reads: it is copied
// whole, not skipped.
TEST_F(RawCopy, AFat12VolumeIsCopiedWhole) {
  const std::string volume = dir / "fat12.img";
  vc::ProcessSpec mkfs;
  mkfs.program = "mkfs.fat";
  // mkfs.fat counts in blocks of 1024 bytes, so 4096 makes a 4 MiB file, the length cloned below;
  // -C creates it.
  mkfs.args = {"-F", "12", "-n", "SMALL", "-C", volume, "4096"};
  ASSERT_TRUE(vc::ProcessRunner::shared().run(mkfs).ok());
  std::string bytes = vctest::readFile(volume);
  // Four bytes replace four, so the file stays 4 MiB long. A copy that went by used clusters would
  // leave zeros here.
  bytes.replace(2 * MiB, 4, "DATA");  // in the data area, where no FAT says so
  vctest::writeFile(volume, bytes);
  CDiskIO source(volume, nullptr);
  CDiskIO target(file("target.img", std::string(6 * MiB, '\0')), nullptr);
  ASSERT_TRUE(engine.clonePartitionByIO(source, 0, target, MiB, 4 * MiB, 512));
  target.Close();
  EXPECT_EQ(vctest::readFile(dir / "target.img").substr(MiB, 4 * MiB), bytes);
  EXPECT_EQ(reports.values.back(), 100);
}

// A partition the macOS way copies raw goes by used clusters only where its
// map is trusted. NTFS marked dirty by a crash with a file only its MFT
// knows, and FAT32 whose FAT says it was not closed with bytes in a cluster
// it calls free, reach the target partition whole.
TEST_F(RawCopy, VolumesNotClosedCleanlyAreCopiedWhole) {
  const std::string ntfs = dir / "ntfs.img", fat = dir / "fat.img", target = dir / "target.img";
  const auto ntfsFiles = vctest::sampleFiles(31, {2 * MiB, 40000});
  vctest::makeNtfsVolume(ntfs, 16 * MiB, 4096, ntfsFiles);
  vctest::crashNtfsVolume(ntfs, ntfsFiles[0].name);
  vctest::makeSparse(fat, 40 * MiB);
  // 81920 sectors with one sector per cluster leave more than 65525 clusters, which a volume needs
  // to count as FAT32 and not FAT16.
  const auto fatFiles = vctest::makeFatVolume(fat, 0, 40 * MiB / 512, 32, 1, vctest::sampleFiles(32, {MiB, 3000}));
  vctest::setOemName(fat, 0, "MSDOS5.0");
  vctest::markFat(fat, 0, vctest::FatMark::NoCleanShutdown);
  // Makes sure no sample file reaches this place; otherwise the write below would damage a file
  // instead of filling free space.
  ASSERT_EQ(vctest::readAt(fat, 36 * MiB, 8), std::string(8, '\0'));
  vctest::writeAt(fat, 36 * MiB, "written before the crash, not yet in the FAT");
  const std::string copy = dir / "copy.img";
  const struct {
    std::string volume;
    uint64_t bytes;
    std::function<void()> filesReadBack;
  } cases[] = {
      {ntfs, 16 * MiB,
       [&] {
         // The NTFS reader gets a file that holds the volume alone, while the FAT reader below
         // takes the offset within the target.
         vctest::extractRange(target, MiB, 16 * MiB, copy);
         for (const auto& f : ntfsFiles) EXPECT_EQ(vctest::ntfsFile(copy, f.name, true), f.bytes) << f.name;
       }},
      {fat, 40 * MiB,
       [&] {
         for (const auto& f : fatFiles) EXPECT_EQ(vctest::fatFile(target, MiB, f.name), f.bytes) << f.name;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    vctest::makeSparse(target, 48 * MiB);
    {
      CDiskIO from(c.volume, nullptr), to(target, nullptr);
      ASSERT_TRUE(engine.clonePartitionByIO(from, 0, to, MiB, c.bytes, 512));
    }
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print two strings of up to 40
    // MiB.
    EXPECT_TRUE(vctest::readAt(target, MiB, c.bytes) == vctest::readAt(c.volume, 0, c.bytes)) << "a block was not copied";
    c.filesReadBack();
  }
}

// Volumes marked clean whose records name clusters their maps call free (a
// driver's fault, which ntfsclone's accounting and fsck.fat report): an
// NTFS file whose clusters $Bitmap calls free, a FAT32 or FAT16 file whose
// chain the FATs call free. The raw copy takes them whole, the file with
// them: ntfscat reads it from the copy, and mtools does once the copy gets
// the FATs the volume had before the damage.
TEST_F(RawCopy, VolumesWhoseFilesLieOutsideTheirMapsAreCopiedWhole) {
  const std::string target = dir / "target.img", copy = dir / "copy.img";
  struct Case {
    const char* what;
    std::string volume;
    uint64_t bytes;
    std::function<void()> make;
    std::function<void()> filesReadBack;
  };
  const auto ntfsFiles = vctest::sampleFiles(33, {2 * MiB, 40000});
  // Filled by make and used by filesReadBack, and shared by both FAT cases: each case has to
  // finish its read-back before the next make runs.
  std::vector<vctest::TestFile> fatFiles;
  std::string fatsBefore;  // boot sector and both FATs, before the damage
  const auto fat = [&](const std::string& volume, int bits, int sectorsPerCluster) {
    // volume, bits and sectorsPerCluster are captured by value because they are parameters of the
    // outer lambda and are gone when the returned one runs. The rest lives in the test body and is
    // captured by reference.
    return [&, volume, bits, sectorsPerCluster] {
      vctest::makeSparse(volume, 40 * MiB);
      fatFiles = vctest::makeFatVolume(volume, 0, 40 * MiB / 512, bits, sectorsPerCluster,
                                       vctest::sampleFiles(34, {MiB, 3000}));
      vctest::setOemName(volume, 0, "MSDOS5.0");
      // Must be read before the damage. 1 MiB is enough: with 81920 sectors and 4 bytes per FAT32
      // entry, one FAT takes about 640 sectors, both about 1280, and 1 MiB holds 2048.
      fatsBefore = vctest::readAt(volume, 0, MiB);
      vctest::damageFatChain(volume, 0, fatFiles[0].name, vctest::FatChainDamage::Freed);
      // Proves that the damage took; an intact volume would pass the test without showing
      // anything.
      ASSERT_FALSE(vctest::fsckFatPasses(volume));
    };
  };
  const auto fatFilesReadBack = [&] {
    // Only the extracted copy is repaired, after the target was compared byte for byte. mtools
    // follows the chains, so it needs the old FATs to find the file.
    vctest::writeAt(copy, 0, fatsBefore);
    for (const auto& f : fatFiles) EXPECT_EQ(vctest::fatFile(copy, 0, f.name), f.bytes) << f.name;
  };
  // FAT16 uses 4 sectors per cluster: 81920 / 4 is 20480 clusters at most, within the FAT16 range,
  // where one sector per cluster would give too many.
  const Case cases[] = {
      {"NTFS", dir / "ntfs.img", 16 * MiB,
       [&] {
         vctest::makeNtfsVolume(dir / "ntfs.img", 16 * MiB, 4096, ntfsFiles);
         vctest::freeNtfsFileInBitmap(dir / "ntfs.img", ntfsFiles[0].name);
         ASSERT_FALSE(vctest::ntfsAccountingPasses(dir / "ntfs.img"));
       },
       [&] {
         for (const auto& f : ntfsFiles) EXPECT_EQ(vctest::ntfsFile(copy, f.name), f.bytes) << f.name;
       }},
      {"FAT32", dir / "fat32.img", 40 * MiB, fat(dir / "fat32.img", 32, 1), fatFilesReadBack},
      {"FAT16", dir / "fat16.img", 40 * MiB, fat(dir / "fat16.img", 16, 4), fatFilesReadBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    vctest::makeSparse(target, 48 * MiB);
    {
      CDiskIO from(c.volume, nullptr), to(target, nullptr);
      ASSERT_TRUE(engine.clonePartitionByIO(from, 0, to, MiB, c.bytes, 512));
    }
    EXPECT_TRUE(vctest::readAt(target, MiB, c.bytes) == vctest::readAt(c.volume, 0, c.bytes)) << "a block was not copied";
    vctest::extractRange(target, MiB, c.bytes, copy);
    c.filesReadBack();
  }
}

TEST(RestoreProgress, PinfLinesMoveTheBarWithinThePartitionsShare) {
  Reports reports;
  CloneOperation engine;
  engine.setTaskProgress(&reports.progress);
  engine.setProgressStart(20);
  engine.setProgressSubPrpo(1);
  engine.parseRestoreOutput("PINF\t50\t100\trestore\n");
  EXPECT_TRUE(reports.values.empty()) << "1 x 50 / 100 is 0";
  engine.setProgressSubPrpo(30);
  // 20 + 30 x 50 / 100 is 35. The two lines after it, one without figures and one of another kind,
  // change nothing.
  engine.parseRestoreOutput("PINF\t50\t100\trestore\n");
  engine.parseRestoreOutput("PINF");
  engine.parseRestoreOutput("XSTA\tfinish\n");
  EXPECT_EQ(reports.values, (std::vector<int32_t>{35}));
  EXPECT_FALSE(engine.asyncEndFlag());
  // Fields may be split by spaces as well as tabs. 100 of 100 gives 20 + 30 = 50, sets the end
  // flag and moves the start to 50, where the next partition's share begins.
  engine.parseRestoreOutput("PINF 100 100 restore");
  EXPECT_EQ(reports.values.back(), 50);
  EXPECT_TRUE(engine.asyncEndFlag());
  EXPECT_EQ(engine.progressStart(), 50);
}

// Answers each run with the next scripted result and records the arguments.
class ScriptedRunner : public vc::ProcessRunner {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override {
    std::lock_guard lock(m);
    calls.push_back(spec.args);
    // Without a reply left, the run returns a default result; the arguments are recorded all the
    // same.
    if (replies.empty()) return {};
    vc::ProcessResult r = replies.front();
    replies.pop_front();
    return r;
  }
  void answer(int status, const std::string& out) {
    vc::ProcessResult r;
    r.started = true;
    r.exitStatus = status;
    r.out = out;
    replies.push_back(r);
  }
  std::mutex m;
  std::deque<vc::ProcessResult> replies;
  std::vector<std::vector<std::string>> calls;
};

class ToolAnswers : public ::testing::Test {
 protected:
  ToolAnswers() {
    tools.add("diskutil", "exit 0");
    tools.add("asr", "exit 0");
    CloneEnvironment env;
    env.runner = &runner;
    // Returns at once, so pauses the engine asks for cost the tests no time.
    env.wait = [](std::chrono::milliseconds) {};
    // Built here and not as a plain member, since the environment has to be filled first; runner
    // and reports are declared earlier and outlive it.
    engine = std::make_unique<CloneOperation>(env);
    engine->setTaskProgress(&reports.progress);
  }
  vctest::ScriptedTools tools;
  ScriptedRunner runner;
  Reports reports;
  std::unique_ptr<CloneOperation> engine;
};

TEST_F(ToolAnswers, SuccessNeedsTheWordsAndExitStatusZero) {
  const std::vector<std::string> args = {"partitionDisk", "disk4", "GPT"};
  // Right words with status 1, then status 0 with wrong words, then both right: only the last
  // counts as success.
  runner.answer(1, "Finished partitioning on disk4\n");
  EXPECT_FALSE(engine->initDstPartitionByTool2(args));
  runner.answer(0, "Error: no such disk\n");
  EXPECT_FALSE(engine->initDstPartitionByTool2(args));
  runner.answer(0, "Finished partitioning on disk4\n");
  EXPECT_TRUE(engine->initDstPartitionByTool2(args));

  runner.answer(1, "Restore completed successfully.\n");
  EXPECT_FALSE(engine->clonePartitionByTool("disk2s2", "disk4s2", "GUID_partition_scheme"));
  EXPECT_TRUE(reports.values.empty()) << "a GPT source goes on with the raw pass";
  runner.answer(0, "Restore completed successfully.\n");
  EXPECT_TRUE(engine->clonePartitionByTool("disk2s2", "disk4s2", "GUID_partition_scheme"));
  runner.answer(0, "asr: could not restore\n");
  // A source with an MBR map reports the failure at once, unlike the GPT one above.
  EXPECT_FALSE(engine->clonePartitionByTool("disk2s1", "disk4s1", "FDisk_partition_scheme"));
  EXPECT_EQ(reports.values, (std::vector<int32_t>{kAsrCopyError}));
  EXPECT_EQ(runner.calls.back(),
            (std::vector<std::string>{"--noprompt", "--source", "/dev/disk2s1", "--target", "/dev/disk4s1", "--erase"}));
}

TEST_F(ToolAnswers, AContainerIsRestoredVolumeByVolumeUntilOneFails) {
  // Three replies for two volumes: the empty part before the first semicolon must not use one up.
  for (int i = 0; i < 3; ++i) runner.answer(0, "Restore completed successfully.\n");
  EXPECT_TRUE(engine->clonePartitionByTool2("disk3", ";A;B", "disk5", "GUID_partition_scheme"));
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[0], (std::vector<std::string>{"--noprompt", "--source", "/dev/disk3", "--target", "/dev/disk5",
                                                      "--erase", "--sourcevolumeUUID", "A"}));
  // Only the first run erases; --erase again for B would wipe the A that was just restored.
  EXPECT_EQ(runner.calls[1], (std::vector<std::string>{"--noprompt", "--source", "/dev/disk3", "--target", "/dev/disk5",
                                                      "--sourcevolumeUUID", "B"}));
  runner.calls.clear();
  // One success of the first part is still queued. Left there, it would answer for A, and C would
  // be the run that fails instead of B.
  runner.replies.clear();
  runner.answer(0, "Restore completed successfully.\n");
  runner.answer(1, "Restore completed successfully.\n");
  EXPECT_FALSE(engine->clonePartitionByTool2("disk3", ";A;B;C", "disk5", "GUID_partition_scheme"));
  EXPECT_EQ(runner.calls.size(), 2u) << "no run for C";
  runner.calls.clear();
  // No volume to restore is a success without a run.
  EXPECT_TRUE(engine->clonePartitionByTool2("disk3", ";;", "disk5", "GUID_partition_scheme"));
  EXPECT_TRUE(runner.calls.empty());
}


// The entry hands identifiers (disk3); the raw way opens their device nodes.
// A map the disk tool does not name is copied block for block.
TEST(RawWay, TakesIdentifiersAndCopiesAnUnknownMapWhole) {
  vctest::MacsimMachine machine;
  const std::string target = machine.attach(machine.makeImage("target.img", 64ull << 20));
  ASSERT_FALSE(target.empty());
  Reports reports;
  CloneOperation engine;
  engine.setTaskProgress(&reports.progress);
  ASSERT_TRUE(engine.doClone("disk3", 64ull << 20, "something else", {}, target, 64ull << 20, 0));
  EXPECT_EQ(reports.values.back(), 100);
  const auto from = machine.window("/dev/disk3"), to = machine.window("/dev/" + target);
  ASSERT_TRUE(from && to);
  vc::ProcessSpec cmp;
  cmp.program = "cmp";
  // cmp also fails when one file ends before the other, so the two backing files must be equally
  // long as well.
  cmp.args = {"--", from->backingPath, to->backingPath};
  EXPECT_TRUE(vc::ProcessRunner::shared().run(cmp).ok()) << "the target holds every byte of the source";
}

}  // namespace
