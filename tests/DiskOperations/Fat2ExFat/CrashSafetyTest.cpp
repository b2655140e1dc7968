// Stops and failures at every write of a conversion: afterwards the volume is
// a FAT32 volume fsck.fat accepts or an exFAT volume fsck.exfat accepts, and
// either way every file reads as before. Damaged volumes (a cluster loop, a
// cross-link) are refused before anything is written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibExFAT/Logger.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FatFixture.h"
#include "support/TempDir.h"

namespace {

using namespace f2e;

uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// 256 MiB, 512-byte clusters, folders and fragmented files, with
// `reserved` sectors before the first FAT (0: mkfs.fat's 32); made once each.
// `secondInUse`: FAT32 mirroring off and the second FAT in use (BPB_ExtFlags
// 0x81), the first left as mkfs.fat made it.
const std::string& pristine(uint32_t reserved = 0, bool secondInUse = false) {
  static vctest::TempDir dir;
  static std::map<std::pair<uint32_t, bool>, std::string> images;
  if (auto it = images.find({reserved, secondInUse}); it != images.end()) return it->second;
  const std::string path = dir / ("pristine-" + std::to_string(reserved) + (secondInUse ? "-second" : "") + ".img");
  FatOptions opt;
  opt.clusterSectors = 1;
  opt.label = "CRASH";
  opt.reservedSectors = reserved;
  makeFat32(path, opt);
  const std::string boot = readBytes(path, 0, 512);
  const uint64_t firstFat = le(boot, 14, 2) * 512ull, fatBytes = le(boot, 36, 4) * 512ull;
  const std::string asMade = readBytes(path, firstFat, fatBytes);
  Mtools m(path);
  m("mmd", {"::a", "::a/b", "::c"});
  for (int i = 0; i < 12; ++i) m("mcopy", {randomFile(dir.path(), "s", 600, i), "::a/s" + std::to_string(i)});
  for (int i = 0; i < 12; i += 2) m("mdel", {"::a/s" + std::to_string(i)});
  m("mcopy", {randomFile(dir.path(), "f", 5000, 50), "::a/b/fragmented.bin"});
  m("mcopy", {randomFile(dir.path(), "g", 70000, 51), "::c/whole.bin"});
  for (int i = 0; i < 40; ++i) m("mcopy", {randomFile(dir.path(), "t", 10, 100 + i), "::c/t" + std::to_string(i) + ".txt"});
  if (secondInUse) {
    writeBytes(path, firstFat, asMade);
    for (uint64_t sector : {0, 6}) writeBytes(path, sector * 512 + 40, std::string("\x81\0", 2));
  }
  return images.emplace(std::make_pair(reserved, secondInUse), path).first->second;
}

// The layouts every stop, failure and power cut is tried on.
struct Layout {
  const char* name;
  uint32_t reserved;          // sectors before the first FAT; 0: mkfs.fat's 32
  uint64_t writesAfterSwitch; // writes that follow main boot sector 0
  bool secondInUse = false;
  const std::string& image() const { return pristine(reserved, secondInUse); }
};
const Layout kLayouts[] = {
    {"Reserved32", 0, 0},
    // The backup boot region (sectors 12 to 23) covers the first FAT's start.
    {"Reserved16", 16, 1},
    // The exFAT FAT goes over the first FAT, which the volume does not read.
    {"SecondFatInUse", 0, 0, true},
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class CrashSafetyLayout : public ::testing::TestWithParam<Layout> {};

// The FAT32 volume as a reader of its FAT in use finds it, in a copy of its
// own: that FAT (with mirroring off, the one BPB_ExtFlags names; else the
// first) copied over the other, as a check mends a copy that differs.
// fsck.fat and sleuthkit read the first FAT whatever the flags say.
std::string inUseCopy(const std::string& image) {
  const std::string boot = readBytes(image, 0, 512);
  const uint64_t reserved = le(boot, 14, 2), fatSectors = le(boot, 36, 4), flags = le(boot, 40, 2);
  const uint64_t inUse = flags & 0x80 ? flags & 0x0F : 0;
  const std::string mended = image + ".mended";
  copyImage(image, mended);
  writeBytes(mended, (reserved + (1 - inUse) * fatSectors) * 512,
             readBytes(image, (reserved + inUse * fatSectors) * 512, fatSectors * 512));
  return mended;
}

Seen readFat32(const std::string& image) {
  const std::string mended = inUseCopy(image);
  Seen seen = readVolume(mended, 0, 0);
  ::unlink(mended.c_str());
  return seen;
}

// A FAT32 volume that fsck.fat accepts, or one whose only fault is a FAT
// not in use that differs from the one in use.
bool fat32Accepted(const std::string& image, std::string* report) {
  if (fsckFat(image, 0, report)) return true;
  const std::string mended = inUseCopy(image);
  std::string second;
  const bool ok = fsckFat(mended, 0, &second);
  ::unlink(mended.c_str());
  *report += "\nafter copying the FAT in use over the other:\n" + second;
  return ok;
}

// What a reader finds after the machine stopped: one of the two file systems, whole.
void expectOneValidVolume(const std::string& image, const Seen& before, const std::string& what) {
  std::string report;
  const std::string kind = fileSystemName(image);
  if (kind == "EXFAT") {
    EXPECT_TRUE(fsckExfat(image, 0, &report)) << what << "\n" << report;
  } else {
    ASSERT_EQ(kind, "FAT32") << what;
    EXPECT_TRUE(fat32Accepted(image, &report)) << what << "\n" << report;
  }
  const Seen after = kind == "EXFAT" ? readVolume(image, 0, 0) : readFat32(image);
  ASSERT_EQ(after.files.size(), before.files.size()) << what << " (" << kind << ")";
  for (const auto& [path, file] : before.files) {
    auto it = after.files.find(path);
    ASSERT_NE(it, after.files.end()) << what << ": " << path;
    EXPECT_TRUE(it->second.bytes == file.bytes && it->second.times == file.times) << what << ": " << path;
  }
}

TEST_P(CrashSafetyLayout, EveryStopAndFailureLeavesOneValidVolumeWithEveryFile) {
  vctest::TempDir dir;
  const Seen before = readFat32(GetParam().image());
  const std::string image = dir / "run.img";

  copyImage(GetParam().image(), image);
  uint64_t writes = 0;
  {
    FaultyDisk counting(image);
    ASSERT_EQ(convertInPlace(image, counting), EXFAT_SUCCESS);
    writes = counting.writes();
  }
  ASSERT_GE(writes, 3u);
  // Every write of this conversion, stopped at and failed at; and the stop
  // after the last one (a run that ended but whose flush never came).
  for (uint64_t n = 1; n <= writes + 1; ++n) {
    for (const bool stop : {true, false}) {
      copyImage(GetParam().image(), image);
      FaultyDisk disk(image);
      (stop ? disk.stopAt : disk.failAt) = n;
      const int result = convertInPlace(image, disk);
      if (n <= writes) EXPECT_EQ(result, EXFAT_WRITE_ERROR) << n;
      expectOneValidVolume(image, before, (stop ? "stopped at write " : "failed at write ") + std::to_string(n));
    }
  }
}

// A power cut drops any of the writes since the last flush and tears one:
// cut during every write of a conversion, eight ways each.
TEST_P(CrashSafetyLayout, APowerCutAtAnyWriteLeavesOneValidVolumeWithEveryFile) {
  vctest::TempDir dir;
  const Seen before = readFat32(GetParam().image());
  const std::string image = dir / "run.img";
  copyImage(GetParam().image(), image);
  uint64_t writes = 0;
  {
    FaultyDisk counting(image);
    ASSERT_EQ(convertInPlace(image, counting), EXFAT_SUCCESS);
    writes = counting.writes();
  }
  for (uint64_t n = 1; n <= writes; ++n) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      copyImage(GetParam().image(), image);
      FaultyDisk disk(image);
      disk.cutAt = n;
      disk.cutSeed = seed * 7919 + static_cast<uint32_t>(n);
      EXPECT_NE(convertInPlace(image, disk), EXFAT_SUCCESS);
      expectOneValidVolume(image, before, "cut at write " + std::to_string(n) + " (" + disk.cutReport + ")");
    }
  }
}

TEST_P(CrashSafetyLayout, ATornWriteBeforeTheSwitchLeavesTheFat32VolumeValid) {
  vctest::TempDir dir;
  const Seen before = readFat32(GetParam().image());
  const std::string image = dir / "run.img";
  copyImage(GetParam().image(), image);
  uint64_t writes = 0;
  {
    FaultyDisk counting(image);
    ASSERT_EQ(convertInPlace(image, counting), EXFAT_SUCCESS);
    writes = counting.writes();
  }
  for (uint64_t n = 1; n < writes - GetParam().writesAfterSwitch; ++n) {
    copyImage(GetParam().image(), image);
    FaultyDisk disk(image);
    disk.tearAt = n;
    disk.tearBlocks = 3;
    EXPECT_NE(convertInPlace(image, disk), EXFAT_SUCCESS);
    EXPECT_EQ(fileSystemName(image), "FAT32");
    expectOneValidVolume(image, before, "torn at write " + std::to_string(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CrashSafetyLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// FAT entry `cluster` of both FATs of a volume made with 32 reserved sectors.
void setFatEntry(const std::string& image, uint32_t cluster, uint32_t value) {
  const std::string boot = readBytes(image, 0, 512);
  const uint32_t reserved = static_cast<uint8_t>(boot[14]) | static_cast<uint8_t>(boot[15]) << 8;
  const uint32_t fatSectors = static_cast<uint32_t>(static_cast<uint8_t>(boot[36]) | static_cast<uint8_t>(boot[37]) << 8 |
                                                    static_cast<uint8_t>(boot[38]) << 16 |
                                                    static_cast<uint8_t>(boot[39]) << 24);
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  for (uint32_t fat = 0; fat < 2; ++fat) {
    writeBytes(image, (uint64_t{reserved} + uint64_t{fat} * fatSectors) * 512 + uint64_t{cluster} * 4, bytes);
  }
}

// Entry `cluster` of the first FAT: FAT32's first copy, or exFAT's FAT.
uint32_t fatEntry(const std::string& image, uint32_t cluster) {
  const std::string boot = readBytes(image, 0, 512);
  const bool exfat = boot.compare(3, 5, "EXFAT") == 0;
  const uint32_t reserved = exfat ? static_cast<uint32_t>(static_cast<uint8_t>(boot[80]) | static_cast<uint8_t>(boot[81]) << 8 |
                                                          static_cast<uint8_t>(boot[82]) << 16)
                                  : static_cast<uint32_t>(static_cast<uint8_t>(boot[14]) | static_cast<uint8_t>(boot[15]) << 8);
  const std::string e = readBytes(image, uint64_t{reserved} * 512 + uint64_t{cluster} * 4, 4);
  return static_cast<uint8_t>(e[0]) | static_cast<uint8_t>(e[1]) << 8 | static_cast<uint8_t>(e[2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(e[3])) << 24;
}

// The first cluster of a file as fsck.fat's verbose listing does not give
// it simply: sleuthkit's istat lists its sectors; the volume's data starts
// right after the FATs.
uint32_t firstCluster(const std::string& image, const std::string& path) {
  const std::string list = mustRun({"fls", "-r", "-p", image});
  const size_t at = list.find("\t" + path + "\n");
  const size_t start = list.rfind(' ', at) + 1;
  const std::string inode = list.substr(start, list.find(':', start) - start);
  const std::string stat = mustRun({"istat", image, inode});
  const size_t sectors = stat.find("Sectors:\n") + 9;
  const uint64_t sector = std::stoull(stat.substr(sectors));
  const std::string boot = readBytes(image, 0, 512);
  const uint32_t reserved = static_cast<uint8_t>(boot[14]) | static_cast<uint8_t>(boot[15]) << 8;
  const uint32_t fatSectors = static_cast<uint32_t>(static_cast<uint8_t>(boot[36]) | static_cast<uint8_t>(boot[37]) << 8 |
                                                    static_cast<uint8_t>(boot[38]) << 16);
  const uint32_t perCluster = static_cast<uint8_t>(boot[13]);
  return static_cast<uint32_t>((sector - reserved - 2ull * fatSectors) / perCluster + 2);
}

// The byte offset of the short entry `name83` ("WHOLE   BIN") in the image.
uint64_t shortEntryOffset(const std::string& image, const std::string& name83) {
  const std::string bytes = readBytes(image, 0, 64ull << 20);
  const size_t at = bytes.find(name83);
  EXPECT_NE(at, std::string::npos);
  return at;
}

// What the converter's log gained since `from` bytes.
std::string logSince(uint64_t from) {
  const std::string& log = Logger::getInstance().fileName();
  return readBytes(log, from, 1 << 20);
}

uint64_t logSize() { return readBytes(Logger::getInstance().fileName(), 0, 64 << 20).size(); }

TEST(CrashSafety, ALoopOrACrossLinkIsRefusedWithItsReasonAndNothingWritten) {
  vctest::TempDir dir;
  const std::string image = dir / "bad.img";
  const uint32_t fragmented = firstCluster(pristine(), "a/b/fragmented.bin");
  const uint32_t whole = firstCluster(pristine(), "c/whole.bin");
  // Folder b (inside a) made to start where a starts: a folder loop.
  const auto folderLoop = [&] {
    const std::string a = readBytes(image, shortEntryOffset(image, "A          \x10"), 32);
    writeBytes(image, shortEntryOffset(image, "B          \x10") + 20, a.substr(20, 2));
    writeBytes(image, shortEntryOffset(image, "B          \x10") + 26, a.substr(26, 2));
  };
  struct Damage {
    const char* what;
    std::function<void()> apply;
    const char* reason;
  };
  const Damage damages[] = {
      {"a loop", [&] { setFatEntry(image, whole + 3, whole + 1); }, "reached twice"},
      {"a cross-link", [&] { setFatEntry(image, fragmented, whole + 5); }, "reached twice"},
      {"a chain into a free cluster", [&] { setFatEntry(image, whole + 2, 0); }, "runs through a free or bad cluster"},
      {"a folder loop", folderLoop, "reached twice"},
  };
  for (const Damage& damage : damages) {
    copyImage(pristine(), image);
    damage.apply();
    const std::string hash = fileHash(image);
    const uint64_t logged = logSize();
    FaultyDisk disk(image);
    EXPECT_EQ(convertInPlace(image, disk), EXFAT_FS_CHECK_ERROR) << damage.what;
    EXPECT_EQ(disk.writes(), 0u) << damage.what;
    EXPECT_EQ(fileHash(image), hash) << damage.what;
    const std::string log = logSince(logged);
    EXPECT_NE(log.find(damage.reason), std::string::npos) << damage.what << ":\n" << log;
    EXPECT_NE(log.find("repair the volume"), std::string::npos) << damage.what << ":\n" << log;
  }
}

// Eight reserved sectors cannot take exFAT's main boot region before the
// first FAT: refused before the first write.
TEST(CrashSafety, TooFewReservedSectorsAreRefusedUntouched) {
  vctest::TempDir dir;
  const std::string image = dir / "short.img";
  FatOptions opt;
  opt.clusterSectors = 1;
  opt.reservedSectors = 8;
  makeFat32(image, opt);
  Mtools m(image);
  m("mcopy", {randomFile(dir.path(), "f", 3000, 7), "::f.bin"});
  const std::string hash = fileHash(image);
  const uint64_t logged = logSize();
  FaultyDisk disk(image);
  EXPECT_EQ(convertInPlace(image, disk), EXFAT_FS_CHECK_ERROR);
  EXPECT_EQ(disk.writes(), 0u);
  EXPECT_EQ(fileHash(image), hash);
  EXPECT_NE(logSince(logged).find("8 reserved sectors"), std::string::npos) << logSince(logged);
}

TEST(CrashSafety, BadClustersStayBadAndAChainLongerThanItsFileEndsAtItsLength) {
  vctest::TempDir dir;
  const std::string image = dir / "odd.img";
  copyImage(pristine(), image);
  const std::string original = readVolume(image, 0, 0).files.at("c/whole.bin").bytes;
  // A free cluster marked bad, far from everything.
  const uint32_t bad = 400000;
  ASSERT_EQ(fatEntry(image, bad), 0u);
  setFatEntry(image, bad, 0x0FFFFFF7);
  // whole.bin keeps its chain of 137 clusters but says 1000 bytes.
  writeBytes(image, shortEntryOffset(image, "WHOLE   BIN") + 28, std::string("\xE8\x03\0\0", 4));

  FaultyDisk disk(image);
  ASSERT_EQ(convertInPlace(image, disk), EXFAT_SUCCESS);
  EXPECT_EQ(fatEntry(image, bad), 0xFFFFFFF7u) << "the exFAT FAT keeps the cluster bad";
  std::string report;
  EXPECT_TRUE(fsckExfat(image, 0, &report)) << report;
  EXPECT_TRUE(readVolume(image, 0, 0).files.at("c/whole.bin").bytes == original.substr(0, 1000));
}

}  // namespace
