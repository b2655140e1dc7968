#include "FuncLayer/DiskParse/VolumeCopyPlan.h"

#include <gtest/gtest.h>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/TempDir.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kFirst = kMiB / 512;

void expectInside(const VolumeCopyPlan& plan, uint64_t first, uint64_t length) {
  ASSERT_FALSE(plan.ranges().empty());
  EXPECT_EQ(plan.ranges().front().first, first) << "the boot sector is not copied";
  for (size_t i = 0; i < plan.ranges().size(); ++i) {
    const BlockRange& r = plan.ranges()[i];
    EXPECT_GT(r.count, 0u);
    EXPECT_LE(r.first + r.count, first + length);
    if (i) EXPECT_GT(r.first, plan.ranges()[i - 1].first + plan.ranges()[i - 1].count) << "ranges not merged";
  }
}

TEST(VolumeCopyPlan, UsedClustersStayInsideThePartition) {
  vctest::TempDir dir;
  const std::string disk = dir / "disk.img";
  vctest::makeSparse(disk, 40 * kMiB);
  // FAT16 of 20 MiB: its size is in the 16-bit field only.
  const uint64_t fatBlocks = 20 * kMiB / 512;
  vctest::makeFatVolume(disk, kFirst, fatBlocks, 16, 4, vctest::sampleFiles(5, {100000}));
  vctest::setOemName(disk, kMiB, "MSDOS5.0");
  CDiskIO io(disk, nullptr);
  const VolumeCopyPlan fat = VolumeCopyPlan::Make(&io, kFirst, fatBlocks);
  EXPECT_EQ(fat.kind(), VolumeCopyPlan::Kind::Fat);
  expectInside(fat, kFirst, fatBlocks);
  EXPECT_LT(fat.blocks(), fatBlocks / 4);

  // Told the partition is smaller than the volume: copied whole, not cut.
  const VolumeCopyPlan cut = VolumeCopyPlan::Make(&io, kFirst, fatBlocks / 2);
  EXPECT_EQ(cut.kind(), VolumeCopyPlan::Kind::Sector);
  EXPECT_TRUE(cut.usedMapRefused());
  EXPECT_EQ(cut.ranges(), (std::vector<BlockRange>{{kFirst, fatBlocks / 2}}));
}

TEST(VolumeCopyPlan, NtfsKeepsItsBackupBootSector) {
  vctest::TempDir dir;
  const std::string disk = dir / "disk.img", volume = dir / "ntfs.img";
  const uint64_t bytes = 24 * kMiB + 4096;
  vctest::makeNtfsVolume(volume, bytes, 4096, {});
  vctest::makeSparse(disk, 32 * kMiB);
  vctest::embedImage(volume, disk, kMiB);
  CDiskIO io(disk, nullptr);
  const uint64_t blocks = bytes / 512;
  const VolumeCopyPlan plan = VolumeCopyPlan::Make(&io, kFirst, blocks);
  EXPECT_EQ(plan.kind(), VolumeCopyPlan::Kind::Ntfs);
  expectInside(plan, kFirst, blocks);
  EXPECT_EQ(plan.ranges().back(), (BlockRange{kFirst + blocks - 1, 1}));
}

TEST(VolumeCopyPlan, OtherVolumesAreCopiedWhole) {
  vctest::TempDir dir;
  const std::string disk = dir / "disk.img";
  vctest::makeSparse(disk, 8 * kMiB);
  vctest::mustRun({"mkfs.exfat", disk});
  CDiskIO io(disk, nullptr);
  const VolumeCopyPlan plan = VolumeCopyPlan::Make(&io, 0, 8 * kMiB / 512);
  EXPECT_EQ(plan.kind(), VolumeCopyPlan::Kind::Sector);
  EXPECT_FALSE(plan.usedMapRefused());
  EXPECT_EQ(plan.blocks(), 8 * kMiB / 512);
}

// A volume a system did not close may hold clusters its map does not show
// yet: FAT16 and FAT32 with each mark of an unclean close, NTFS marked
// dirty. Each is planned whole.
TEST(VolumeCopyPlan, AMapNotClosedCleanlyIsRefused) {
  using vctest::FatMark;
  vctest::TempDir dir;
  const std::string disk = dir / "disk.img";
  const uint64_t fatBlocks = 36 * kMiB / 512;
  for (int bits : {16, 32}) {
    for (FatMark mark : {FatMark::Mounted, FatMark::NoCleanShutdown, FatMark::HardError}) {
      SCOPED_TRACE("FAT" + std::to_string(bits) + ", " + vctest::fatMarkName(mark));
      vctest::makeSparse(disk, 40 * kMiB);
      vctest::makeFatVolume(disk, kFirst, fatBlocks, bits, bits == 16 ? 4 : 1, vctest::sampleFiles(6, {100000}));
      vctest::setOemName(disk, kMiB, "MSDOS5.0");
      vctest::markFat(disk, kMiB, mark);
      CDiskIO io(disk, nullptr);
      const VolumeCopyPlan plan = VolumeCopyPlan::Make(&io, kFirst, fatBlocks);
      EXPECT_TRUE(plan.usedMapRefused());
      EXPECT_EQ(plan.ranges(), (std::vector<BlockRange>{{kFirst, fatBlocks}}));
    }
  }
  SCOPED_TRACE("NTFS marked dirty");
  const std::string volume = dir / "ntfs.img";
  const uint64_t bytes = 24 * kMiB + 4096;
  vctest::makeNtfsVolume(volume, bytes, 4096, vctest::sampleFiles(7, {200000}));
  vctest::crashNtfsVolume(volume, "");
  vctest::makeSparse(disk, 32 * kMiB);
  vctest::embedImage(volume, disk, kMiB);
  CDiskIO io(disk, nullptr);
  const VolumeCopyPlan plan = VolumeCopyPlan::Make(&io, kFirst, bytes / 512);
  EXPECT_TRUE(plan.usedMapRefused());
  EXPECT_EQ(plan.ranges(), (std::vector<BlockRange>{{kFirst, bytes / 512}}));
}

}  // namespace
