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

// A subtraction: the blocks left out lie in units $Bitmap calls free (as
// ntfscat reads it), every used unit is in, and so is everything past the
// last cluster: the backup boot sector and the rest of a larger partition.
TEST(VolumeCopyPlan, NtfsLeavesOutOnlyFreeClusters) {
  vctest::TempDir dir;
  const std::string disk = dir / "disk.img", volume = dir / "ntfs.img";
  const uint64_t bytes = 24 * kMiB + 4096, unit = 8 * 4096;
  vctest::makeNtfsVolume(volume, bytes, 4096, vctest::sampleFiles(8, {3 * kMiB, 70000}));
  vctest::makeSparse(disk, 32 * kMiB);
  vctest::embedImage(volume, disk, kMiB);
  CDiskIO io(disk, nullptr);
  const uint64_t blocks = bytes / 512 + 2048;
  const VolumeCopyPlan plan = VolumeCopyPlan::Make(&io, kFirst, blocks);
  EXPECT_EQ(plan.kind(), VolumeCopyPlan::Kind::Ntfs);
  expectInside(plan, kFirst, blocks);
  EXPECT_LE(plan.ranges().back().first, kFirst + 24 * kMiB / 512);
  EXPECT_EQ(plan.ranges().back().first + plan.ranges().back().count, kFirst + blocks);
  EXPECT_LT(plan.blocks(), blocks / 2);

  const UsedRunMap used = vctest::ntfsBitmapOracle(volume);
  ASSERT_FALSE(used.empty());
  auto planned = [&](uint64_t from, uint64_t to) {  // bytes of the volume, all in the plan
    for (const BlockRange& r : plan.ranges())
      if ((r.first - kFirst) * 512 <= from && to <= (r.first - kFirst + r.count) * 512) return true;
    return false;
  };
  for (const auto& [start, count] : used)
    EXPECT_TRUE(planned(start * unit, std::min((start + count) * unit, 24 * kMiB))) << "used unit " << start;
  uint64_t at = kFirst;
  for (const BlockRange& r : plan.ranges()) {
    for (uint64_t b = at; b < r.first; ++b) {
      const uint64_t u = (b - kFirst) * 512 / unit;
      auto run = used.upper_bound(u);
      EXPECT_TRUE(run == used.begin() || std::prev(run)->first + std::prev(run)->second <= u) << "block " << b;
    }
    at = r.first + r.count;
  }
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
