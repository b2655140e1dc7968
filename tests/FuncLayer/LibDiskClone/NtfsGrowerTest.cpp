// The NTFS grower on a partition that is a window of an image file: 16 MiB
// of NTFS at 1 MiB into a partition of 32 MiB. A volume shut down cleanly
// fills its partition, as ntfsinfo reads it afterwards; one Windows did not
// close is refused and the image keeps every byte.
#include "FuncLayer/LibDiskClone/NtfsGrower.h"

#include <gtest/gtest.h>

#include <functional>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/PartitionNodes.h"
#include "support/TempDir.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kVolumeBytes = 16 * kMiB;
constexpr uint64_t kPartitionBytes = 32 * kMiB;
const std::string kPartition = vctest::PartitionNodes::kPath;

// The partition at 1 MiB of the disk image.
class OnePartition : public vctest::PartitionNodes {
 public:
  explicit OnePartition(std::string image) : PartitionNodes(std::move(image), kMiB, kPartitionBytes) {}
};

class GrowNtfs : public ::testing::Test {
 protected:
  void SetUp() override {
    vctest::makeNtfsVolume(volume, kVolumeBytes, 4096, files);
    if (!grower.Available()) GTEST_SKIP() << "no FUSE window here";
  }
  // The disk with the volume in its partition, the volume marked by `mark`.
  void makeDisk(const std::function<void(const std::string&)>& mark) {
    const std::string marked = dir / "marked.img";
    vctest::copySparse(volume, marked);
    mark(marked);
    vctest::makeSparse(disk, kMiB + kPartitionBytes);
    vctest::embedImage(marked, disk, kMiB);
  }
  vctest::TempDir dir;
  const std::string volume = dir / "volume.img", disk = dir / "disk.img";
  const std::vector<vctest::TestFile> files = vctest::sampleFiles(140, {3 * kMiB, 2000});
  OnePartition nodes{disk};
  NtfsGrower grower{&nodes, vc::ProcessRunner::shared()};
};

TEST_F(GrowNtfs, AVolumeShutDownCleanlyFillsItsPartition) {
  makeDisk([](const std::string&) {});
  std::string why;
  ASSERT_TRUE(grower.Grow(kPartition, nullptr, &why)) << why;
  const std::string grown = dir / "grown.img";
  vctest::extractRange(disk, kMiB, kPartitionBytes, grown);
  // Every whole cluster before the backup boot sector in the partition's last sector.
  EXPECT_EQ(vctest::ntfsClusterCount(grown), kPartitionBytes / 4096 - 1);
  for (const vctest::TestFile& f : files) EXPECT_EQ(vctest::ntfsFile(grown, f.name), f.bytes) << f.name;
}

TEST_F(GrowNtfs, AVolumeWindowsDidNotCloseIsLeftAsItIs) {
  const std::pair<const char*, std::function<void(const std::string&)>> marks[] = {
      {"hibernated", [](const std::string& v) { vctest::putNtfsHiberfile(v, "HIBR"); }},
      {"journal with work", [](const std::string& v) { vctest::putNtfsRestartPages(v, false); }},
      {"marked dirty", [](const std::string& v) { vctest::crashNtfsVolume(v, ""); }},
  };
  for (const auto& [name, mark] : marks) {
    SCOPED_TRACE(name);
    makeDisk(mark);
    const std::string before = vctest::readAt(disk, 0, kMiB + kPartitionBytes);
    std::string why;
    EXPECT_FALSE(grower.Grow(kPartition, nullptr, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(vctest::readAt(disk, 0, kMiB + kPartitionBytes) == before) << "the volume was written";
  }
}

}  // namespace
