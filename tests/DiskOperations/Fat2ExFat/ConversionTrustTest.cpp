// What the converter trusts before its first write, whoever calls it: a
// whole disk only when block 0 cannot also be a partition table, and the
// FAT the volume's readers read. Each case ends with every file reading back
// equal (fsck.exfat, then sleuthkit on the exFAT volume) or with the engine
// refusing and the image byte for byte as it was.
#include <gtest/gtest.h>

#include <map>

#include "DiskOperations/LibExFAT/ExfatError.h"
#include "FatFixture.h"
#include "support/StaleBootSectorDisk.h"
#include "support/TempDir.h"

namespace {

using namespace f2e;

// A disk partitioned after it held one whole-disk FAT32 volume: the old FAT
// calls the NTFS partition's clusters free, so converting from block 0 would
// write the new metadata into it. Every table form some system reads counts.
TEST(ConversionRefusal, AWholeDiskWithATableBesideAnOldBootSectorIsLeftUntouched) {
  using Table = vctest::StaleBootSectorDisk::Table;
  for (Table table : {Table::Mbr, Table::MbrVendorType, Table::MbrPastTheEnd, Table::GptFullProtective}) {
    SCOPED_TRACE(vctest::staleDiskTableName(table));
    vctest::TempDir dir;
    const std::string image = dir / "disk.img";
    // Large enough to convert, so only the table can stop it.
    const auto disk = vctest::makeStaleBootSectorDisk(image, 300ull << 20, table);
    const std::string hash = fileHash(image);
    FaultyDisk write(image);
    EXPECT_EQ(convertInPlace(image, write), EXFAT_PARTITIONED_DISK);
    EXPECT_EQ(write.writes(), 0u);
    EXPECT_EQ(fileHash(image), hash);
    vctest::expectStaleDiskFilesIntact(image, disk, table);
  }
}

uint32_t le(const std::string& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + size_t(i)]);
  return v;
}

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// FAT32 with mirroring off (BPB_ExtFlags bit 7) names the FAT in use in bits
// 0-3; the other copy is not kept current and may hold anything.
struct Fat32 {
  std::string image;
  uint64_t reserved = 0, fatSectors = 0;

  explicit Fat32(std::string path) : image(std::move(path)) {
    const std::string boot = readBytes(image, 0, 512);
    reserved = le(boot, 14, 2);
    fatSectors = le(boot, 36, 4);
  }
  uint64_t fatOffset(int fat) const { return (reserved + uint64_t(fat) * fatSectors) * 512; }
  std::string fat(int n) const { return readBytes(image, fatOffset(n), fatSectors * 512); }
  void setFat(int n, const std::string& bytes) const { writeBytes(image, fatOffset(n), bytes); }
  void setEntry(int fat, uint32_t cluster, uint32_t value) const {
    writeBytes(image, fatOffset(fat) + uint64_t{cluster} * 4, le32(value));
  }
  // In the boot sector and its backup (sector 6).
  void setExtFlags(uint16_t flags) const {
    for (uint64_t sector : {0, 6}) writeBytes(image, sector * 512 + 40, std::string{char(flags), char(flags >> 8)});
  }
};

// mshowfat's "<first-last>" runs of a file's chain.
std::vector<std::pair<uint32_t, uint32_t>> chainRuns(const Mtools& m, const std::string& path) {
  const std::string shown = mustRun({"mshowfat", "-i", m.spec(), path});
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (size_t at = shown.find('<'); at != std::string::npos; at = shown.find('<', at + 1)) {
    const size_t dash = shown.find('-', at);
    runs.emplace_back(std::stoul(shown.substr(at + 1, dash - at - 1)), std::stoul(shown.substr(dash + 1)));
  }
  return runs;
}

enum class Stale {
  AsMade,          // the copy not in use holds only what mkfs.fat wrote
  LeadsIntoFree,   // the big file's second half, in the copy not in use, lies in clusters that are free
};

struct Row {
  std::string name;
  uint16_t extFlags;
  Stale stale;
  uint32_t reservedSectors = 0;  // 0: mkfs.fat's 32
  int expect = EXFAT_SUCCESS;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ConversionOfTheFatInUse : public ::testing::TestWithParam<Row> {};

TEST_P(ConversionOfTheFatInUse, ReadsTheFatTheVolumeNamesOrRefusesUntouched) {
  const Row& row = GetParam();
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  FatOptions opt;
  opt.reservedSectors = row.reservedSectors;
  makeFat32(image, opt);
  const Fat32 volume(image);
  const std::string asMade = volume.fat(0);
  const Mtools m(image);
  std::map<std::string, std::string> files;
  const auto put = [&](const std::string& path, size_t bytes, uint32_t seed) {
    const std::string source = randomFile(dir.path(), "source", bytes, seed);
    m("mcopy", {source, "::" + path});
    files[path] = readBytes(source, 0, bytes);
  };
  m("mmd", {"::Docs", "::Docs/Old"});
  put("Docs/notes.txt", 3000, 1);
  put("big.bin", 20000000, 2);
  put("Docs/Old/tiny.bin", 3, 3);
  put("after.bin", 70000, 4);
  put("empty.dat", 0, 5);

  const int inUse = row.extFlags & 0x0F;
  const int stale = 1 - inUse;
  if (row.stale == Stale::AsMade) {
    volume.setFat(stale, asMade);
  } else {
    const auto big = chainRuns(m, "::big.bin");
    ASSERT_EQ(big.size(), 1u) << "a contiguous chain";
    const auto [first, last] = big.front();
    const uint32_t half = first + (last - first + 1) / 2;
    const uint32_t free = chainRuns(m, "::after.bin").back().second + 50000;
    for (uint32_t c = half; c <= last; ++c) volume.setEntry(stale, c, 0);
    volume.setEntry(stale, half - 1, free);
    const uint32_t end = free + (last - half);
    for (uint32_t c = free; c < end; ++c) volume.setEntry(stale, c, c + 1);
    volume.setEntry(stale, end, 0x0FFFFFFF);
  }
  volume.setExtFlags(row.extFlags);
  ASSERT_NE(volume.fat(0), volume.fat(1));
  // mtools reads the FAT the volume names: the source holds every file whole.
  EXPECT_TRUE(mustRun({"mtype", "-i", image, "::big.bin"}) == files.at("big.bin"));

  const std::string hash = fileHash(image);
  FaultyDisk write(image);
  ASSERT_EQ(convertInPlace(image, write), row.expect);
  if (row.expect != EXFAT_SUCCESS) {
    EXPECT_EQ(write.writes(), 0u);
    EXPECT_EQ(fileHash(image), hash);
    return;
  }
  EXPECT_EQ(fileSystemName(image), "EXFAT");
  std::string report;
  EXPECT_TRUE(fsckExfat(image, 0, &report)) << report;
  const Seen after = readVolume(image, 0, 0);
  for (const auto& [path, bytes] : files) {
    auto it = after.files.find(path);
    ASSERT_NE(it, after.files.end()) << path;
    EXPECT_EQ(it->second.size, std::to_string(bytes.size())) << path;
    EXPECT_TRUE(it->second.bytes == bytes) << path << " differs";
  }
}

// A volume marked clean whose FATs call a file's clusters free, or end its
// chain before its size: the exFAT metadata could land on that file. The
// converter refuses with the image as it was, as fsck.fat finds fault.
TEST(ConversionRefusal, AFileOutsideItsFatLeavesTheVolumeUntouched) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "chain cut short" : "chain freed");
    vctest::TempDir dir;
    const std::string image = dir / "volume.img";
    makeFat32(image, FatOptions());
    const Fat32 volume(image);
    const Mtools m(image);
    m("mcopy", {randomFile(dir.path(), "big", 5000000, 6), "::big.bin"});
    m("mcopy", {randomFile(dir.path(), "small", 3000, 7), "::small.bin"});
    const auto runs = chainRuns(m, "::big.bin");
    ASSERT_FALSE(runs.empty());
    for (int fat : {0, 1}) {
      for (const auto& [first, last] : runs)
        for (uint32_t c = first; c <= last; ++c) volume.setEntry(fat, c, 0);
      if (cut) volume.setEntry(fat, runs.front().first, 0x0FFFFFFF);
    }
    std::string report;
    ASSERT_FALSE(fsckFat(image, 0, &report)) << "fsck.fat finds nothing wrong";
    const std::string hash = fileHash(image);
    FaultyDisk write(image);
    EXPECT_EQ(convertInPlace(image, write), EXFAT_FS_CHECK_ERROR);
    EXPECT_EQ(write.writes(), 0u);
    EXPECT_EQ(fileHash(image), hash);
  }
}

// A file behind its folder's end-of-folder mark, its chain sound: Windows
// does not list it, but the Linux driver and sleuthkit do. The converted
// volume would lose it, so the converter refuses before its first write.
TEST(ConversionRefusal, AFileBehindAnEndOfFolderMarkLeavesTheVolumeUntouched) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  makeFat32(image, FatOptions());
  const Fat32 volume(image);
  const Mtools m(image);
  m("mcopy", {randomFile(dir.path(), "gone", 3000, 8), "::gone.bin"});
  m("mcopy", {randomFile(dir.path(), "big", 500000, 9), "::big.bin"});
  m("mdel", {"::gone.bin"});
  const std::string boot = readBytes(image, 0, 512);
  const uint64_t root = (volume.fatOffset(uint8_t(boot[16])) / 512 + (le(boot, 44, 4) - 2) * uint8_t(boot[13])) * 512;
  const size_t deleted = readBytes(image, root, 512).find('\xE5');
  ASSERT_EQ(deleted % 32, 0u);
  writeBytes(image, root + deleted, std::string(1, '\0'));
  std::string report;
  ASSERT_TRUE(fsckFat(image, 0, &report)) << report;
  ASSERT_EQ(readVolume(image, 0, 0).files.count("big.bin"), 1u) << "sleuthkit does not list the file";

  const std::string hash = fileHash(image);
  FaultyDisk write(image);
  EXPECT_EQ(convertInPlace(image, write), EXFAT_FS_CHECK_ERROR);
  EXPECT_EQ(write.writes(), 0u);
  EXPECT_EQ(fileHash(image), hash);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, ConversionOfTheFatInUse,
    ::testing::Values(Row{"SecondInUseFirstAsMade", 0x81, Stale::AsMade},
                      Row{"SecondInUseFirstLeadsIntoFreeClusters", 0x81, Stale::LeadsIntoFree},
                      Row{"FirstInUseSecondLeadsIntoFreeClusters", 0x80, Stale::LeadsIntoFree},
                      // The exFAT FAT would have to go over the FAT in use.
                      Row{"SecondInUseBehindSixteenReservedSectors", 0x81, Stale::LeadsIntoFree, 16,
                          EXFAT_FS_CHECK_ERROR}),
    [](const auto& info) { return info.param.name; });

}  // namespace
