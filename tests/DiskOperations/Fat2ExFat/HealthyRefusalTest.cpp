// Healthy FAT32 volumes, clean by fsck.fat, that the conversion still
// cannot take: each is refused before the first write, the image byte for
// byte as it was, and the refusal says what was found, in numbers the user
// can check against the volume. Where a line is drawn, a volume just inside
// it converts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "DiskOperations/LibExFAT/ExfatError.h"
#include "FatFixture.h"
#include "support/FatFolders.h"
#include "support/TempDir.h"

namespace {

using namespace f2e;

uint32_t le(const std::string& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + size_t(i)]);
  return v;
}

// What the boot sector and the first FAT say, read here, not by the engine.
struct FatFacts {
  uint64_t clusters = 0;
  uint64_t freeClusters = 0;
  uint64_t longestFreeRun = 0;
  uint32_t clusterBytes = 0;
};

FatFacts readFacts(const std::string& image) {
  const std::string boot = readBytes(image, 0, 512);
  const uint32_t sector = le(boot, 11, 2), perCluster = uint8_t(boot[13]), reserved = le(boot, 14, 2);
  const uint32_t fats = uint8_t(boot[16]), total = le(boot, 32, 4), fatSectors = le(boot, 36, 4);
  FatFacts f;
  f.clusterBytes = sector * perCluster;
  f.clusters = (total - reserved - uint64_t{fats} * fatSectors) / perCluster;
  const std::string fat = readBytes(image, uint64_t{reserved} * sector, (f.clusters + 2) * 4);
  uint64_t run = 0;
  for (uint64_t c = 2; c < f.clusters + 2; ++c) {
    run = (le(fat, c * 4, 4) & 0x0FFFFFFF) == 0 ? run + 1 : 0;
    f.freeClusters += run ? 1 : 0;
    f.longestFreeRun = std::max(f.longestFreeRun, run);
  }
  return f;
}

// The bytes mtools says are free on the volume.
uint64_t bytesFree(const Mtools& m) {
  const std::string listing = mustRun({"mdir", "-i", m.spec(), "::"});
  const size_t at = listing.find(" bytes free");
  std::string digits;
  for (size_t i = listing.rfind('\n', at) + 1; i < at; ++i) {
    if (isdigit(static_cast<unsigned char>(listing[i]))) digits += listing[i];
  }
  return std::stoull(digits);
}

// The conversion's words when it refuses `image` with `code`, the image
// written not at all.
std::string refusedUntouched(const std::string& image, int code) {
  const std::string hash = fileHash(image);
  FaultyDisk write(image);
  std::string refusal;
  EXPECT_EQ(convertInPlace(image, write, 0, 0, &refusal), code);
  EXPECT_EQ(write.writes(), 0u);
  EXPECT_EQ(fileHash(image), hash);
  return refusal;
}

// 512-byte clusters filled to the last one with files of 20 clusters and
// of 100, side by side, then every file of 100 deleted: more than 200 MiB
// free, in runs of at most 100 clusters, where the exFAT allocation bitmap
// needs about 150. Taking away one file of 20 joins two runs into one of 220.
TEST(ConversionRefusal, FreeSpaceInRunsShorterThanTheBitmapIsRefusedSayingSo) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  FatOptions opt;
  opt.bytes = 300ull << 20;
  opt.clusterSectors = 1;
  makeFat32(image, opt);
  const Mtools m(image);
  const std::string kept = randomFile(dir.path(), "kept", 20 * 512, 1);
  const std::string hole = randomFile(dir.path(), "hole", 100 * 512, 2);
  const std::string names = dir / "names";
  mustRun({"mkdir", names});
  constexpr int kPerFolder = 1000;
  const uint64_t pairs = bytesFree(m) / (120 * 512) - 8;  // room for the folders
  for (uint64_t first = 0; first < pairs; first += kPerFolder) {
    const std::string folder = "::D" + std::to_string(first / kPerFolder);
    m("mmd", {folder});
    std::vector<std::string> args;
    for (uint64_t i = first; i < std::min<uint64_t>(pairs, first + kPerFolder); ++i) {
      for (const auto& [from, letter] : {std::pair{kept, "K"}, std::pair{hole, "H"}}) {
        args.push_back(names + "/" + letter + std::to_string(i));
        ASSERT_EQ(::link(from.c_str(), args.back().c_str()), 0) << args.back();
      }
    }
    args.push_back(folder + "/");
    m("mcopy", args);
    mustRun({"sh", "-c", "rm -f \"$0\"/*", names});
  }
  // The rest of the volume in one file, so that no free run is left at its end.
  const uint64_t rest = bytesFree(m);
  if (rest > 0) {
    mustRun({"truncate", "-s", std::to_string(rest), dir / "rest.bin"});
    m("mcopy", {dir / "rest.bin", "::rest.bin"});
  }
  EXPECT_EQ(bytesFree(m), 0u);
  for (uint64_t first = 0; first < pairs; first += kPerFolder) {
    m("mdel", {"::D" + std::to_string(first / kPerFolder) + "/H*"});
  }
  std::string report;
  ASSERT_TRUE(fsckFat(image, 0, &report)) << report;

  const FatFacts facts = readFacts(image);
  const uint64_t bitmapClusters = ((facts.clusters + 7) / 8 + facts.clusterBytes - 1) / facts.clusterBytes;
  ASSERT_GE(facts.freeClusters * facts.clusterBytes, 200ull << 20);
  ASSERT_EQ(facts.longestFreeRun, 100u);
  ASSERT_GT(bitmapClusters, 100u);

  const std::string refusal = refusedUntouched(image, EXFAT_NO_SPACE);
  EXPECT_NE(refusal.find("allocation bitmap needs " + std::to_string(bitmapClusters) + " contiguous free clusters"),
            std::string::npos)
      << refusal;
  EXPECT_NE(refusal.find("longest free run of the volume has 100 clusters"), std::string::npos) << refusal;

  // One run long enough, and the same volume converts.
  m("mdel", {"::D0/K1"});
  ASSERT_GT(readFacts(image).longestFreeRun, bitmapClusters);
  FaultyDisk again(image);
  ASSERT_EQ(convertInPlace(image, again), EXFAT_SUCCESS);
  EXPECT_TRUE(fsckExfat(image, 0, &report)) << report;
}

// One FAT (mkfs.fat -f 1): the conversion puts the exFAT FAT over the second
// copy while the volume still reads the first, and has no second copy here.
TEST(ConversionRefusal, AVolumeWithOneFatIsRefusedSayingSo) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  FatOptions opt;
  opt.bytes = 300ull << 20;
  opt.fats = 1;
  makeFat32(image, opt);
  const Mtools m(image);
  m("mcopy", {randomFile(dir.path(), "kept", 300000, 3), "::kept.bin"});
  std::string report;
  ASSERT_TRUE(fsckFat(image, 0, &report)) << report;
  ASSERT_EQ(uint8_t(readBytes(image, 16, 1)[0]), 1u);

  const std::string refusal = refusedUntouched(image, EXFAT_FS_CHECK_ERROR);
  EXPECT_NE(refusal.find("the volume has one FAT"), std::string::npos) << refusal;
}

using Root = vctest::FatFolderChain;

// A volume of 600 MiB in clusters of 4 KiB holding four files and folders,
// whose entries fill the start of the root's first cluster.
std::string filledVolume(const vctest::TempDir& dir) {
  FatOptions opt;
  opt.bytes = 600ull << 20;
  opt.clusterSectors = 8;
  const std::string image = dir / "volume.img";
  makeFat32(image, opt);
  const Mtools m(image);
  m("mcopy", {randomFile(dir.path(), "kept", 5000, 4), "::kept.bin"});
  m("mcopy", {randomFile(dir.path(), "long", 7000, 5), "::A long name.bin"});
  m("mmd", {"::sub"});
  m("mcopy", {randomFile(dir.path(), "in", 300, 6), "::sub/in.txt"});
  return image;
}

// The live slots at the start of the root folder.
std::string rootEntries(const std::string& image, const Root& root) {
  std::string slots = readBytes(image, root.offsets.front(), root.clusterBytes);
  size_t end = 0;
  while (end < slots.size() && slots[end] != '\0') end += 32;
  return slots.substr(0, end);
}

// fsck.fat, mtools and Linux read a folder past FAT's 65,536 entries whole
// (Linux only adds none past them), and so does the conversion: here the
// root's entries stand behind 2 MiB of deleted ones, where a folder's files
// were deleted.
TEST(FolderLength, PastFatsEntryLimitIsConverted) {
  vctest::TempDir dir;
  const std::string image = filledVolume(dir);
  const Root root = vctest::lengthenFatFolder(image, 0, 0, 514);  // 2 MiB and 8 KiB
  std::string deleted((root.offsets.size() - 1) * root.clusterBytes, '\0');
  for (size_t at = 0; at < deleted.size(); at += 32) deleted[at] = char(0xE5);
  vctest::writeFatFolder(image, root, deleted + rootEntries(image, root));
  std::string report;
  ASSERT_TRUE(fsckFat(image, 0, &report)) << report;
  const Seen before = readVolume(image, 0, 0);
  ASSERT_EQ(before.files.size(), 4u);

  FaultyDisk write(image);
  ASSERT_EQ(convertInPlace(image, write), EXFAT_SUCCESS);
  EXPECT_TRUE(fsckExfat(image, 0, &report)) << report;
  const Seen after = readVolume(image, 0, 0);
  ASSERT_EQ(after.files.size(), before.files.size());
  for (const auto& [path, file] : before.files) {
    ASSERT_TRUE(after.files.count(path)) << path;
    EXPECT_TRUE(after.files.at(path).bytes == file.bytes) << path;
  }
}

// An exFAT folder holds at most 256 MiB: a FAT folder longer than that is
// refused, and so is a shorter one whose short names, one slot each, take
// three exFAT entries each. fsck.fat is left out here: it needs half a
// minute to call the first volume clean, and more than five on the second.
TEST(FolderLength, LargerThanExfatAllowsIsRefusedSayingSo) {
  {
    vctest::TempDir dir;
    const std::string image = filledVolume(dir);
    vctest::lengthenFatFolder(image, 0, 0, 65537);  // 256 MiB and 4 KiB
    const std::string refusal = refusedUntouched(image, EXFAT_FS_CHECK_ERROR);
    EXPECT_NE(refusal.find("the folder at cluster 2 is longer than 256 MiB"), std::string::npos) << refusal;
  }
  vctest::TempDir dir;
  const std::string image = filledVolume(dir);
  // Three exFAT entries each: with the root's other entries, just over 256 MiB.
  constexpr uint64_t kFiles = (256ull << 20) / 32 / 3 + 1;
  std::string slots(kFiles * 32, '\0');
  for (uint64_t i = 0; i < kFiles; ++i) {
    char* slot = slots.data() + i * 32;
    std::memset(slot, ' ', 11);
    for (uint64_t n = i, at = 8; at-- > 0; n /= 26) slot[at] = char('A' + n % 26);  // AAAAAAAA, AAAAAAAB, ...
    slot[11] = 0x20;  // an empty file
  }
  const Root root = vctest::lengthenFatFolder(image, 0, 0, uint32_t(slots.size() / 4096 + 2));  // with the volume's own entries
  vctest::writeFatFolder(image, root, rootEntries(image, root) + slots);
  const std::string refusal = refusedUntouched(image, EXFAT_FS_CHECK_ERROR);
  EXPECT_NE(refusal.find("the entries of the folder at cluster 2 take more than 256 MiB as exFAT"), std::string::npos)
      << refusal;
}

}  // namespace
