/*
 * Runs CFatParse over FAT volumes and compares the map of used sectors it fills. Volumes made by
 * real tools are checked against independent readings of the same image, while a hand-built FAT32
 * volume gives exact control over geometry and FAT entries. Each map entry is a start sector and a
 * length, with the metadata in the first run and clusters after it. Refused volumes must leave the
 * caller's map as it was.
 */
#include "FuncLayer/DiskParse/CFatParse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/TempDir.h"

namespace {

using vctest::putLe32;

constexpr uint64_t kMiB = 1 << 20;

void putLe16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Init only hands over the device and the volume's start; the result of GetBitmap is what tells
// whether the volume was accepted.
bool parse(const std::string& image, uint64_t firstSector, UsedRunMap& runs) {
  CDiskIO io(image, nullptr);
  CFatParse parser;
  parser.Init(&io, firstSector);
  return parser.GetBitmap(runs);
}

// Skips the first run, which is the metadata. The map must not be empty, because std::next may not
// step past the end.
uint64_t clusterSectors(const UsedRunMap& runs) {
  uint64_t sum = 0;
  for (auto it = std::next(runs.begin()); it != runs.end(); ++it) sum += it->second;
  return sum;
}

struct FatCase {
  const char* name;
  int fatBits;
  int sectorsPerCluster;
  uint64_t bytes;
};

class FatVolumes : public ::testing::TestWithParam<FatCase> {};

// FAT16 below 32 MiB keeps its size in the 16-bit field and has a root
// directory region between the FATs and cluster 2.
TEST_P(FatVolumes, UsedRunsAreTheClustersMtoolsShowsAfterTheMetadata) {
  const FatCase& c = GetParam();
  vctest::TempDir dir;
  const std::string volume = dir / "fat.img";
  vctest::makeSparse(volume, c.bytes);
  auto files = vctest::sampleFiles(20, {70000, 1500, 300000, 9000});
  files.push_back({"sub/inner.bin", vctest::patternBytes(45000, 30)});
  vctest::makeFatVolume(volume, 0, c.bytes / 512, c.fatBits, c.sectorsPerCluster, files);

  UsedRunMap runs;
  ASSERT_TRUE(parse(volume, 0, runs));
  EXPECT_EQ(runs, vctest::fatOracle(volume));
  // fsck counts clusters, so its number is scaled to sectors before the comparison with the sum of
  // the runs.
  EXPECT_EQ(clusterSectors(runs), vctest::fsckFatUsedClusters(volume) * c.sectorsPerCluster);

  const std::string disk = dir / "disk.img";
  vctest::makeSparse(disk, c.bytes + 2 * kMiB);
  vctest::embedImage(volume, disk, kMiB);
  UsedRunMap inside;
  ASSERT_TRUE(parse(disk, kMiB / 512, inside));
  // The volume now begins at sector 2048 of a larger disk, yet the runs match: they count from the
  // start of the volume, not of the disk.
  EXPECT_EQ(inside, runs);
}

// FAT type follows from the cluster count, so the sizes are chosen to fit: 300 MiB at 8 sectors
// per cluster gives about 76,000 clusters, above the 65,525 that FAT32 needs.
INSTANTIATE_TEST_SUITE_P(Layouts, FatVolumes,
                         ::testing::Values(FatCase{"Fat16Small", 16, 4, 20 * kMiB},
                                           FatCase{"Fat16OneSector", 16, 1, 8 * kMiB},
                                           FatCase{"Fat32", 32, 1, 40 * kMiB},
                                           FatCase{"Fat32Large", 32, 8, 300 * kMiB}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FatParse, Fat12IsNotRead) {
  vctest::TempDir dir;
  const std::string volume = dir / "fat12.img";
  vctest::makeSparse(volume, 4 * kMiB);
  vctest::mustRun({"mkfs.fat", "-F", "12", volume});
  // The entry put in beforehand shows that a refused volume neither clears nor extends the map.
  UsedRunMap runs{{5, 5}};
  EXPECT_FALSE(parse(volume, 0, runs));
  EXPECT_EQ(runs, (UsedRunMap{{5, 5}}));

  // Labelled FAT16 but with fewer clusters than FAT16 can have: still FAT12.
  vctest::writeAt(volume, 54, "FAT16   ");
  EXPECT_FALSE(parse(volume, 0, runs));
}

// ---- A hand-built FAT32 boot sector and FAT -----------------------------------
//
// 8 sectors per cluster, 32 reserved sectors, 2 FATs of 1000 sectors: data
// starts at sector 2032.
struct SyntheticFat32 {
  uint16_t bytesPerSector = 512;
  uint8_t sectorsPerCluster = 8;
  uint8_t numFats = 2;
  uint32_t fatSectors = 1000;
  uint32_t totalSectors = 100000;
  // Entries 0 and 1 are reserved. Cluster 2 is a chain of one, 3 leads to 4, and 6 leads to 7; 5
  // and 8 are free.
  std::vector<uint32_t> entries = {0x0FFFFFF8, 0xFFFFFFFF, 0x0FFFFFFF, 4, 0x0FFFFFFF, 0, 7, 0x0FFFFFFF, 0};

  // Writes the fields without checking them, so that tests can produce impossible geometry.
  void write(const std::string& path) const {
    // Widened before multiplying, since a 32-bit product would overflow from 4 GiB on.
    vctest::makeSparse(path, uint64_t{totalSectors} * 512);
    std::string boot(512, '\0');
    boot.replace(0, 11, "\xEB\x58\x90MSDOS5.0");
    putLe16(boot, 11, bytesPerSector);
    boot[13] = static_cast<char>(sectorsPerCluster);
    putLe16(boot, 14, 32);
    boot[16] = static_cast<char>(numFats);
    boot[21] = '\xF8';
    putLe32(boot, 32, totalSectors);
    putLe32(boot, 36, fatSectors);
    putLe32(boot, 44, 2);
    boot.replace(82, 8, "FAT32   ");
    putLe16(boot, 510, 0xAA55);
    vctest::writeAt(path, 0, boot);
    std::string fat(entries.size() * 4, '\0');
    for (size_t i = 0; i < entries.size(); ++i) putLe32(fat, 4 * i, entries[i]);
    // Only the first FAT, right after the 32 reserved sectors, is filled; the second stays zero.
    vctest::writeAt(path, 32 * 512, fat);
  }
};

TEST(FatParse, ClustersFollowTheFatsFromClusterTwo) {
  vctest::TempDir dir;
  SyntheticFat32 volume;
  volume.write(dir / "v.img");
  UsedRunMap runs;
  ASSERT_TRUE(parse(dir / "v.img", 0, runs));
  // Cluster n starts at 2032 + (n - 2) * 8. Clusters 2 to 4 give 24 sectors from 2032, and 6 and 7
  // give 16 from 2064. The metadata run ends at 2032 but is not merged with the cluster run that
  // begins there.
  EXPECT_EQ(runs, (UsedRunMap{{0, 2032}, {2032, 24}, {2064, 16}}));
}

TEST(FatParse, EntriesPastTheLastClusterAreIgnored) {
  vctest::TempDir dir;
  SyntheticFat32 volume;
  // 2050 - 2032 leaves 18 sectors, or two clusters and a remainder. Cluster 4 is marked used in
  // the FAT but lies outside the volume, so the run is 16 sectors, not 24.
  volume.totalSectors = 2050;  // two whole clusters after the FATs
  volume.write(dir / "v.img");
  UsedRunMap runs;
  ASSERT_TRUE(parse(dir / "v.img", 0, runs));
  EXPECT_EQ(runs, (UsedRunMap{{0, 2032}, {2032, 16}}));
}

TEST(FatParse, AnUnreadableFatIsAFailureNotFreeSpace) {
  vctest::TempDir dir;
  SyntheticFat32 volume;
  volume.write(dir / "v.img");
  // The 12,246 clusters need 12,248 entries of 4 bytes, which is 96 sectors from sector 32.
  // Cutting the file at sector 64 leaves the first part of the FAT readable, so the failure comes
  // partway through.
  ASSERT_EQ(::truncate((dir / "v.img").c_str(), 64 * 512), 0);  // the scanned FAT ends at sector 128
  UsedRunMap runs;
  EXPECT_FALSE(parse(dir / "v.img", 0, runs));
  EXPECT_TRUE(runs.empty());
}

struct BootDamage {
  const char* name;
  std::function<void(SyntheticFat32&)> change;
};

class FatBootDamage : public ::testing::TestWithParam<BootDamage> {};

TEST_P(FatBootDamage, IsRefused) {
  vctest::TempDir dir;
  SyntheticFat32 volume;
  // The damage is applied before writing, so each case differs from the accepted volume in one
  // field.
  GetParam().change(volume);
  volume.write(dir / "v.img");
  UsedRunMap runs;
  EXPECT_FALSE(parse(dir / "v.img", 0, runs));
  EXPECT_TRUE(runs.empty());
}

// Two FATs of 50,000 sectors plus 32 reserved exceed the 100,000 of the volume. FATs of 10 sectors
// hold 1280 entries, far fewer than the roughly 12,500 clusters. Three sectors per cluster is
// refused because the value must be a power of two.
const BootDamage kBootDamages[] = {
    {"ZeroBytesPerSector", [](SyntheticFat32& v) { v.bytesPerSector = 0; }},
    {"ZeroSectorsPerCluster", [](SyntheticFat32& v) { v.sectorsPerCluster = 0; }},
    {"ThreeSectorsPerCluster", [](SyntheticFat32& v) { v.sectorsPerCluster = 3; }},
    {"NoFats", [](SyntheticFat32& v) { v.numFats = 0; }},
    {"FatsFillTheVolume", [](SyntheticFat32& v) { v.fatSectors = 50000; }},
    {"FatTooSmallForTheClusters", [](SyntheticFat32& v) { v.fatSectors = 10; }},
};

INSTANTIATE_TEST_SUITE_P(Fields, FatBootDamage, ::testing::ValuesIn(kBootDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
