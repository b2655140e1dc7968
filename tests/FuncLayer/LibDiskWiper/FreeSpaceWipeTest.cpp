// The wipe of a volume's free space: FAT32, exFAT and NTFS volumes made by
// their own tools over old bytes, with files, wiped with a random pass
// through windows of 512- and 4096-byte sectors. Outside the free clusters
// not a byte changes; inside them every byte holds the pass's stream; the
// free clusters are exactly the blocks sleuthkit's blkls calls unallocated;
// the check tools pass and the files read back the same. A volume whose
// free space cannot be read, or that was not cleanly unmounted, is left
// untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "FuncLayer/LibDiskWiper/FreeSpaceMap.h"
#include "FuncLayer/ExfatFiles.h"
#include "FuncLayer/VolumeFixtures.h"
#include "WipeTestSupport.h"
#include "support/TempDir.h"

namespace {

using namespace wipetest;
constexpr uint64_t kVolume = 48ull << 20;

struct Kind {
  const char* name;
  uint32_t sector;
};

// A volume over old bytes (0xA5) holding two files and a deleted one.
void makeVolume(const Kind& k, const std::string& image, const std::string& dir) {
  writeAll(image, Bytes(kVolume, 0xA5));
  Bytes one(300000), two(5000);
  std::mt19937 random(11);
  for (auto& b : one) b = static_cast<uint8_t>(random());
  for (auto& b : two) b = static_cast<uint8_t>(random());
  writeAll(dir + "/one", one);
  writeAll(dir + "/two", two);
  const std::string sector = std::to_string(k.sector);
  const std::string name = k.name;
  if (name == "FAT32") {
    ASSERT_TRUE(tool({"mkfs.fat", "-F", "32", "-S", sector, image}).ok());
    for (auto args : std::vector<std::vector<std::string>>{{"mcopy", "-i", image, dir + "/one", "::one"},
                                                           {"mmd", "-i", image, "::d"},
                                                           {"mcopy", "-i", image, dir + "/two", "::d/two"},
                                                           {"mcopy", "-i", image, dir + "/one", "::gone"},
                                                           {"mdel", "-i", image, "::gone"}})
      ASSERT_TRUE(tool(args).ok()) << args[0];
  } else if (name == "exFAT") {
    ASSERT_TRUE(tool({"mkfs.exfat", image}).ok());
  } else {
    ASSERT_TRUE(tool({"mkntfs", "-F", "-Q", "-q", "-s", sector, image}).ok());
    ASSERT_TRUE(tool({"ntfscp", "-q", image, dir + "/one", "one"}).ok());
    ASSERT_TRUE(tool({"ntfscp", "-q", image, dir + "/two", "two"}).ok());
  }
}

// The check tool's verdict and the files as an independent reader sees them.
std::string checkAndRead(const Kind& k, const std::string& image) {
  const std::string name = k.name;
  if (name == "FAT32") {
    EXPECT_TRUE(tool({"fsck.fat", "-n", image}).ok());
    return tool({"mtype", "-i", image, "::one"}, 1 << 20).out + tool({"mtype", "-i", image, "::d/two"}, 1 << 20).out;
  }
  if (name == "exFAT") {
    EXPECT_TRUE(tool({"fsck.exfat", "-n", image}).ok());
    return {};
  }
  EXPECT_TRUE(tool({"ntfsfix", "-n", image}).ok());
  return tool({"ntfscat", image, "one"}, 1 << 20).out + tool({"ntfscat", image, "two"}, 1 << 20).out;
}

class FreeSpaceWipe : public ::testing::TestWithParam<Kind> {};

TEST_P(FreeSpaceWipe, OnlyTheFreeClustersChangeAndTheyHoldThePass) {
  const Kind& k = GetParam();
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  makeVolume(k, image, dir.path());
  const std::string filesBefore = checkAndRead(k, image);
  const Bytes before = readAll(image);
  FileNodes nodes(image, kVolume, false, k.sector);
  DiskWiper::Services services = unguarded(nodes);
  services.chunkBytes = 64 * 1024;
  const auto result =
      DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassRandom, {}, DiskWiper::Scope::FreeSpace);
  ASSERT_TRUE(result.ok()) << result.text;
  EXPECT_EQ(result.fileSystem, k.name == std::string("FAT32") ? "FAT" : k.name);
  EXPECT_EQ(result.targetBytes, kVolume);

  CDiskIO reader(&nodes);
  ASSERT_TRUE(reader.OpenForRead("/dev/disk9"));
  const auto map = FreeSpaceMap::Read(&reader, kVolume);
  ASSERT_TRUE(map);
  EXPECT_EQ(result.bytes, map->freeBytes());
  EXPECT_GT(map->freeBytes(), kVolume / 2);
  const Bytes stream = opensslStream(*result.keys[0], kVolume);
  Bytes want = before, freeBytes;
  for (const ByteRange& r : map->free) {
    std::memcpy(want.data() + r.offset, stream.data() + r.offset, r.length);
    freeBytes.insert(freeBytes.end(), stream.begin() + long(r.offset), stream.begin() + long(r.offset + r.length));
  }
  EXPECT_TRUE(readAll(image) == want) << "a byte outside the free clusters changed, or one inside them is not the pass";
  const auto unallocated = tool({"blkls", "-b", std::to_string(k.sector), image}, kVolume + 4096);
  ASSERT_TRUE(unallocated.ok()) << unallocated.err;
  EXPECT_EQ(unallocated.out.size(), freeBytes.size()) << "blkls counts other free blocks";
  EXPECT_TRUE(Bytes(unallocated.out.begin(), unallocated.out.end()) == freeBytes);
  EXPECT_EQ(checkAndRead(k, image), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FreeSpaceWipe,
                         ::testing::Values(Kind{"FAT32", 512}, Kind{"exFAT", 512},
                                           Kind{"NTFS", 512}, Kind{"NTFS", 4096}),
                         [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.param.sector); });

uint16_t u16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }

// Bits of the little-endian word of `bytes` at `at` (`width` bytes) cleared
// or set.
void setBits(Bytes& b, size_t at, size_t width, uint32_t bits, bool on) {
  ASSERT_LE(at + width, b.size());
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, width);
  v = on ? v | bits : v & ~bits;
  std::memcpy(b.data() + at, &v, width);
}

// The byte where FAT `f` begins.
size_t fatAt(const Bytes& b, size_t f, bool fat32) {
  const size_t sector = u16(b, 11), reserved = u16(b, 14);
  const size_t fatSectors = fat32 ? u16(b, 36) | size_t{u16(b, 38)} << 16 : u16(b, 22);
  return (reserved + f * fatSectors) * sector;
}

// Clears `bits` of FAT entry 1 in every FAT: the clean-shutdown bit as a
// mount does, the hard-error bit as a driver does once the medium failed.
void clearEntry1(Bytes& b, bool fat32, uint32_t bits) {
  for (size_t f = 0; f < b.at(16); ++f) setBits(b, fatAt(b, f, fat32) + (fat32 ? 4 : 2), fat32 ? 4 : 2, bits, false);
}

void clearCleanShutdown(Bytes& b, bool fat32) { clearEntry1(b, fat32, fat32 ? 0x08000000 : 0x8000); }

// FAT32 with mirroring off (BPB_ExtFlags bit 7): FAT `active` is in use.
void mirrorOff(Bytes& b, uint16_t active) { setBits(b, 40, 2, 0x0080 | active, true); }

// Volumes whose free space cannot be told: nothing is written, the wipe
// fails with its reason, whatever the method.
TEST(FreeSpaceWipeRefusal, AVolumeWhoseFreeSpaceCannotBeReadIsLeftUntouched) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  struct Case {
    const char* what;
    uint32_t sector;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"no file system", 512, [&] { writeAll(image, Bytes(kVolume, 0xA5)); }},
      {"FAT12", 512, [&] {
         writeAll(image, Bytes(kVolume, 0xA5));
         ASSERT_TRUE(tool({"mkfs.fat", "-F", "12", "-s", "64", image}).ok());
       }},
      {"clusters smaller than the sector", 4096, [&] {
         writeAll(image, Bytes(kVolume, 0xA5));
         ASSERT_TRUE(tool({"mkfs.fat", "-F", "32", "-s", "1", image}).ok());
       }},
      {"exFAT root whose chain loops", 512, [&] {
         writeAll(image, Bytes(kVolume, 0xA5));
         ASSERT_TRUE(tool({"mkfs.exfat", image}).ok());
         Bytes b = readAll(image);
         uint32_t fatOffset, root;
         std::memcpy(&fatOffset, b.data() + 80, 4);
         std::memcpy(&root, b.data() + 96, 4);
         std::memcpy(b.data() + fatOffset * 512 + root * 4, &root, 4);
         writeAll(image, b);
       }},
      {"FAT32 whose active FAT does not exist", 512, [&] {
         writeAll(image, Bytes(kVolume, 0xA5));
         ASSERT_TRUE(tool({"mkfs.fat", "-F", "32", image}).ok());
         Bytes b = readAll(image);
         mirrorOff(b, 2);  // of two
         writeAll(image, b);
       }},
      {"NTFS whose $Bitmap record is torn", 512, [&] {
         writeAll(image, Bytes(kVolume, 0xA5));
         ASSERT_TRUE(tool({"mkntfs", "-F", "-Q", "-q", image}).ok());
         Bytes b = readAll(image);
         uint64_t mftCluster;
         std::memcpy(&mftCluster, b.data() + 48, 8);
         const uint64_t record6 = mftCluster * b[13] * 512 + 6 * 1024;
         b[record6 + 510] ^= 0xFF;  // the update sequence of its first sector no longer matches
         writeAll(image, b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const Bytes before = readAll(image);
    FileNodes nodes(image, kVolume, false, c.sector);
    DiskWiper::Services services = unguarded(nodes);
    for (WipeMethod method : {WipeMethod::onePassZeros, WipeMethod::tarnwickSecureErase}) {
      const auto result = DiskWiper(services).Wipe("/dev/disk9", method, {}, DiskWiper::Scope::FreeSpace);
      EXPECT_EQ(result.code, DiskWiper::kNoFreeSpaceMap) << result.text;
    }
    EXPECT_TRUE(readAll(image) == before);
  }
}

// The file record `n` of the NTFS volume in `b` (1 KiB records).
size_t ntfsRecord(const Bytes& b, size_t n) {
  uint64_t mftCluster;
  std::memcpy(&mftCluster, b.data() + 48, 8);
  return mftCluster * b.at(13) * u16(b, 11) + n * 1024;
}

// The offset of the first attribute of `type` in the NTFS file record at
// `record`; the words the update sequence swapped out lie in the sectors'
// last two bytes, which the attributes read here do not reach.
size_t ntfsAttribute(const Bytes& b, size_t record, uint32_t type) {
  for (size_t at = record + u16(b, record + 20);;) {
    uint32_t found, length;
    std::memcpy(&found, &b.at(at), 4);
    std::memcpy(&length, &b.at(at + 4), 4);
    if (found == type) return at;
    if (found == 0xFFFFFFFF || length == 0) throw std::runtime_error("no such attribute");
    at += length;
  }
}

// Volumes that say they were not cleanly unmounted, made by their own tools
// and marked as a mount or a crash leaves them, each seen dirty by the check
// tool where it tells. The free-space wipe refuses them before writing a
// byte, whatever the method; the repair the refusal asks for (the check
// tool) lets the wipe run; a whole wipe is not refused.
TEST(FreeSpaceWipeRefusal, AVolumeNotCleanlyUnmountedIsLeftUntouched) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  struct Case {
    const char* what;
    std::vector<std::string> mkfs;
    std::function<void(Bytes&)> mark;  // empty: `tool` marks it
    std::vector<std::string> tool;
    std::vector<std::string> oracle;   // says the volume is dirty
    std::vector<std::string> repair;   // clears the mark
  };
  const std::string dirty = "Dirty bit is set";
  const std::vector<Case> cases = {
      {"FAT16 state byte", {"mkfs.fat", "-F", "16", image}, [](Bytes& b) { b.at(0x25) |= 1; }, {},
       {"fsck.fat", "-n", image}, {"fsck.fat", "-a", image}},
      {"FAT16 FAT entry 1", {"mkfs.fat", "-F", "16", image}, [](Bytes& b) { clearCleanShutdown(b, false); }, {},
       {"fsck.fat", "-n", image}, {"fsck.fat", "-a", image}},
      {"FAT32 state byte", {"mkfs.fat", "-F", "32", image}, [](Bytes& b) { b.at(0x41) |= 1; }, {},
       {"fsck.fat", "-n", image}, {"fsck.fat", "-a", image}},
      {"FAT32 FAT entry 1", {"mkfs.fat", "-F", "32", image}, [](Bytes& b) { clearCleanShutdown(b, true); }, {},
       {"fsck.fat", "-n", image}, {"fsck.fat", "-a", image}},
      {"FAT16 hard error", {"mkfs.fat", "-F", "16", image}, [](Bytes& b) { clearEntry1(b, false, 0x4000); }, {}, {},
       {}},
      {"FAT32 hard error", {"mkfs.fat", "-F", "32", image}, [](Bytes& b) { clearEntry1(b, true, 0x04000000); }, {},
       {}, {}},
      {"FAT32 entry 1 of the active FAT only", {"mkfs.fat", "-F", "32", image},
       [](Bytes& b) {
         mirrorOff(b, 1);
         setBits(b, fatAt(b, 1, true) + 4, 4, 0x08000000, false);
       },
       {}, {}, {}},
      {"exFAT VolumeDirty", {"mkfs.exfat", image}, [](Bytes& b) { setBits(b, 106, 2, 0x0002, true); }, {}, {},
       {"fsck.exfat", "-y", image}},
      {"exFAT MediaFailure", {"mkfs.exfat", image}, [](Bytes& b) { setBits(b, 106, 2, 0x0004, true); }, {}, {}, {}},
      {"NTFS check scheduled", {"mkntfs", "-F", "-Q", "-q", image}, {}, {"ntfsfix", image}, {},
       {"ntfsfix", "-d", image}},
  };
  FileNodes nodes(image, kVolume);
  DiskWiper::Services services = unguarded(nodes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeAll(image, Bytes(kVolume, 0xA5));
    ASSERT_TRUE(tool(c.mkfs).ok());
    if (c.mark) {
      Bytes b = readAll(image);
      c.mark(b);
      writeAll(image, b);
    } else {
      ASSERT_TRUE(tool(c.tool).ok());
    }
    if (!c.oracle.empty()) {
      const auto seen = tool(c.oracle);
      EXPECT_NE((seen.out + seen.err).find(dirty), std::string::npos) << seen.out << seen.err;
    }
    const Bytes before = readAll(image);
    for (WipeMethod method : {WipeMethod::onePassZeros, WipeMethod::onePassRandom}) {
      const auto result = DiskWiper(services).Wipe("/dev/disk9", method, {}, DiskWiper::Scope::FreeSpace);
      EXPECT_EQ(result.code, DiskWiper::kVolumeNotClean) << result.text;
      EXPECT_NE(result.text.find("not cleanly unmounted"), std::string::npos);
    }
    EXPECT_TRUE(readAll(image) == before) << "a byte of a volume not cleanly unmounted changed";
    if (!c.repair.empty()) {
      tool(c.repair);
      const auto result =
          DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassZeros, {}, DiskWiper::Scope::FreeSpace);
      EXPECT_TRUE(result.ok()) << "after the repair: " << result.text;
    }
  }
  // The marks say nothing about a whole wipe: the last volume goes.
  const auto whole = DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassZeros);
  EXPECT_TRUE(whole.ok()) << whole.text;
  EXPECT_TRUE(readAll(image) == Bytes(kVolume, 0));
}

// FAT32 with mirroring off: only the FAT that BPB_ExtFlags names is in use
// and the first may be stale. Here it lacks a 5 MB file that the active FAT
// holds (mtools reads the active FAT); the wipe keeps that file.
TEST(FreeSpaceWipe, Fat32WithMirroringOffKeepsWhatOnlyTheActiveFatHolds) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  writeAll(image, Bytes(kVolume, 0xA5));
  ASSERT_TRUE(tool({"mkfs.fat", "-F", "32", image}).ok());
  Bytes small(100000), big(5000000);
  std::mt19937 random(12);
  for (auto* file : {&small, &big})
    for (auto& byte : *file) byte = static_cast<uint8_t>(random());
  writeAll(dir / "small", small);
  writeAll(dir / "big", big);
  ASSERT_TRUE(tool({"mcopy", "-i", image, dir / "small", "::small"}).ok());
  const Bytes withoutBig = readAll(image);
  ASSERT_TRUE(tool({"mcopy", "-i", image, dir / "big", "::big"}).ok());
  Bytes b = readAll(image);
  const size_t fat0 = fatAt(b, 0, true), fatBytes = fatAt(b, 1, true) - fat0;
  std::copy_n(withoutBig.begin() + long(fat0), fatBytes, b.begin() + long(fat0));
  mirrorOff(b, 1);
  writeAll(image, b);
  auto file = [&](const char* name) {
    const auto r = tool({"mcopy", "-n", "-i", image, std::string("::") + name, "-"}, 8 << 20);
    return Bytes(r.out.begin(), r.out.end());
  };
  ASSERT_TRUE(file("big") == big) << "mtools does not read the active FAT";

  FileNodes nodes(image, kVolume);
  DiskWiper::Services services = unguarded(nodes);
  const auto result =
      DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassRandom, {}, DiskWiper::Scope::FreeSpace);
  ASSERT_TRUE(result.ok()) << result.text;
  EXPECT_GT(result.bytes, 0u);
  EXPECT_TRUE(file("big") == big) << "the file only the active FAT holds was wiped";
  EXPECT_TRUE(file("small") == small);
  const Bytes after = readAll(image);
  EXPECT_TRUE(std::equal(after.begin() + long(fat0), after.begin() + long(fat0 + 2 * fatBytes), b.begin() + long(fat0)));
}

// NTFS volumes Windows did not shut down fully, marked as Windows leaves
// them and seen so by ntfs-3g: the free-space wipe refuses them before
// writing a byte and says to shut Windows down fully. The same places as a
// full shutdown leaves them (a resumed hiberfil.sys, a clean restart area)
// do not stop it. The root folder's index spans several nodes, so the
// hibernation file is found wherever its name lands.
TEST(FreeSpaceWipeRefusal, AnNtfsVolumeWindowsDidNotShutDownFullyIsLeftUntouched) {
  vctest::TempDir dir;
  const std::string base = dir / "base.img", image = dir / "volume.img";
  makeVolume(Kind{"NTFS", 512}, base, dir.path());
  writeAll(dir / "tiny", Bytes(10, 1));
  for (int i = 0; i < 60; ++i) {
    const std::string name = "a rather long file name that fills the index quickly " + std::to_string(i);
    ASSERT_TRUE(tool({"ntfscp", "-q", base, dir / "tiny", name}).ok());
  }
  ASSERT_NE(tool({"ntfsinfo", "-i", "5", base}).out.find("$INDEX_ALLOCATION"), std::string::npos);
  const std::string filesBefore = checkAndRead(Kind{"NTFS", 512}, base);
  struct Case {
    const char* what;
    std::function<void()> mark;
    int probe;      // ntfs-3g.probe --readwrite: 14 hibernated, 15 unclean; -1: not asked

    uint32_t code;
    const char* found = nullptr;  // what the refusal names
  };
  const std::vector<Case> cases = {
      {"hibernated", [&] { vctest::putNtfsHiberfile(image, "HIBR"); }, 14, DiskWiper::kWindowsNotShutDown},
      {"hibernated, lower case", [&] { vctest::putNtfsHiberfile(image, "hibr"); }, 14,
       DiskWiper::kWindowsNotShutDown},
      // ntfs-3g knows only "hibr"; an image Windows was resuming from is as stale.
      {"resuming", [&] { vctest::putNtfsHiberfile(image, "WAKE"); }, -1, DiskWiper::kWindowsNotShutDown},
      // ntfs-3g will not write a volume whose hiberfil.sys is shorter than
      // its header, whatever it holds.
      {"a hibernation file shorter than its header", [&] { vctest::putNtfsHiberfile(image, "RSTR", 100); }, 14,
       DiskWiper::kWindowsNotShutDown, "hiberfil.sys holds 100 bytes"},
      {"journal with work", [&] { vctest::putNtfsRestartPages(image, false); }, 15, DiskWiper::kWindowsNotShutDown},
      {"resumed", [&] { vctest::putNtfsHiberfile(image, std::string(4, '\0')); }, 0, DiskWiper::kOk},
      {"journal left clean", [&] { vctest::putNtfsRestartPages(image, true); }, 0, DiskWiper::kOk},
  };
  FileNodes nodes(image, kVolume);
  DiskWiper::Services services = unguarded(nodes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeAll(image, readAll(base));
    c.mark();
    if (c.probe >= 0) {
      EXPECT_EQ(vctest::ntfs3gProbe(image), c.probe);
    }
    const Bytes before = readAll(image);
    const auto result =
        DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassZeros, {}, DiskWiper::Scope::FreeSpace);
    EXPECT_EQ(result.code, c.code) << result.text;
    if (c.code == DiskWiper::kOk) {
      EXPECT_EQ(checkAndRead(Kind{"NTFS", 512}, image), filesBefore);
      continue;
    }
    EXPECT_TRUE(readAll(image) == before) << "a byte of the volume changed";
    if (c.code == DiskWiper::kWindowsNotShutDown) {
      EXPECT_NE(result.text.find("Start Windows and shut it down fully"), std::string::npos) << result.text;
    }
    if (c.found) EXPECT_NE(result.text.find(c.found), std::string::npos) << result.text;
  }
}

// NTFS whose marks cannot be read soundly: the wipe writes nothing and says
// that, and what, rather than advice to eject a volume cleanly, which would
// change nothing.
TEST(FreeSpaceWipeRefusal, AnNtfsWhoseStateCannotBeReadIsLeftUntouchedAndTheRefusalSaysWhat) {
  vctest::TempDir dir;
  const std::string base = dir / "base.img", image = dir / "volume.img";
  makeVolume(Kind{"NTFS", 512}, base, dir.path());
  vctest::putNtfsHiberfile(base, std::string(4, '\0'));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;  // empty: the journal is torn
    const char* found;
  };
  const auto hiberfile = [&](Bytes& b) {
    const std::string inode = tool({"ntfsinfo", "-F", "hiberfil.sys", image}).out;
    ASSERT_EQ(inode.rfind("Dumping Inode ", 0), 0u) << inode;
    b.at(ntfsRecord(b, std::stoul(inode.substr(14))) + 510) ^= 0xFF;
  };
  const std::vector<Case> cases = {
      {"$Volume torn", [](Bytes& b) { b.at(ntfsRecord(b, 3) + 1022) ^= 0xFF; }, "clean mark"},
      {"$VOLUME_INFORMATION missing", [](Bytes& b) { b.at(ntfsAttribute(b, ntfsRecord(b, 3), 0x70)) = 0x71; },
       "clean mark"},
      {"$VOLUME_INFORMATION too short", [](Bytes& b) { b.at(ntfsAttribute(b, ntfsRecord(b, 3), 0x70) + 16) = 11; },
       "clean mark"},
      {"the root folder's record torn", [](Bytes& b) { b.at(ntfsRecord(b, 5) + 510) ^= 0xFF; }, "root folder"},
      {"hiberfil.sys's record torn", hiberfile, "hiberfil.sys"},
      {"journal torn", {}, "$LogFile"},
  };
  FileNodes nodes(image, kVolume);
  DiskWiper::Services services = unguarded(nodes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeAll(image, readAll(base));
    if (c.damage) {
      Bytes b = readAll(image);
      c.damage(b);
      writeAll(image, b);
    } else {
      vctest::putNtfsRestartPages(image, true, true);
      EXPECT_EQ(vctest::ntfs3gProbe(image), 15);
    }
    const Bytes before = readAll(image);
    const auto result =
        DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassZeros, {}, DiskWiper::Scope::FreeSpace);
    EXPECT_EQ(result.code, DiskWiper::kNoFreeSpaceMap) << result.text;
    EXPECT_NE(result.text.find(c.found), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find("cleanly"), std::string::npos) << result.text;
    EXPECT_TRUE(readAll(image) == before) << "a byte of the volume changed";
  }
}

// Clean volumes, by every mark, one of whose files lies in clusters the map
// calls free: a driver fault leaves them so, and the check tools report it.
// Wiping the free space would destroy that file; the wipe refuses, writes
// nothing and says the volume needs a check.
TEST(FreeSpaceWipeRefusal, AVolumeWhoseFileUsesClustersItsMapCallsFreeIsLeftUntouched) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  // `behindMark`: a deleted file's slot in front of "one" is an end-of-folder mark.
  const auto fat = [&](const char* bits, vctest::FatChainDamage how, bool behindMark = false) {
    return [&, bits, how, behindMark] {
      writeAll(image, Bytes(kVolume, 0xA5));
      ASSERT_TRUE(tool({"mkfs.fat", "-F", bits, image}).ok());
      writeAll(dir / "one", Bytes(300000, 7));
      ASSERT_TRUE(tool({"mcopy", "-i", image, dir / "one", "::gone"}).ok());
      ASSERT_TRUE(tool({"mcopy", "-i", image, dir / "one", "::one"}).ok());
      ASSERT_TRUE(tool({"mdel", "-i", image, "::gone"}).ok());
      vctest::damageFatChain(image, 0, "one", how);
      if (behindMark) vctest::endFatRootFolderEarly(image);
      EXPECT_FALSE(vctest::fsckFatPasses(image));
    };
  };
  // ntfs-3g and ntfsclone read the file's record, which $MFT's bitmap leaves out.
  const auto ntfsHidden = [&](vctest::MftBitmapDamage how) {
    return [&, how] {
      makeVolume(Kind{"NTFS", 512}, image, dir.path());
      const std::string one = vctest::ntfsFile(image, "one");
      vctest::hideNtfsRecord(image, "one", how);
      vctest::freeNtfsFileInBitmap(image, "one");
      EXPECT_FALSE(vctest::ntfsAccountingPasses(image));
      EXPECT_EQ(vctest::ntfsFile(image, "one"), one);
    };
  };
  const std::vector<Case> cases = {
      {"NTFS",
       [&] {
         makeVolume(Kind{"NTFS", 512}, image, dir.path());
         vctest::freeNtfsFileInBitmap(image, "one");
         EXPECT_FALSE(vctest::ntfsAccountingPasses(image));
       }},
      {"NTFS, a file whose bit in $MFT's bitmap is cleared", ntfsHidden(vctest::MftBitmapDamage::BitCleared)},
      {"NTFS, a file past the end of $MFT's bitmap cut short", ntfsHidden(vctest::MftBitmapDamage::CutShort)},
      {"FAT16", fat("16", vctest::FatChainDamage::Freed)},
      {"FAT32", fat("32", vctest::FatChainDamage::Freed)},
      {"FAT32, chain cut short", fat("32", vctest::FatChainDamage::Cut)},
      {"FAT16, behind an end-of-folder mark", fat("16", vctest::FatChainDamage::Freed, true)},
      {"FAT32, behind an end-of-folder mark", fat("32", vctest::FatChainDamage::Freed, true)},
      {"exFAT, a stream flagged without clusters",
       [&] {
         writeAll(image, Bytes(kVolume, 0xA5));
         ASSERT_TRUE(tool({"mkfs.exfat", image}).ok());
         const std::string one = vctest::patternBytes(300000, 7);
         const auto clusters = vctest::addExfatFile(image, "one", one, vctest::ExfatChain::Chained);
         vctest::clearExfatAllocationFlag(image, "one");
         vctest::setExfatBitmap(image, clusters, false);
         EXPECT_FALSE(vctest::fsckExfatPasses(image));
       }},
      {"exFAT",
       [&] {
         writeAll(image, Bytes(kVolume, 0xA5));
         ASSERT_TRUE(tool({"mkfs.exfat", image}).ok());
         const std::string one = vctest::patternBytes(300000, 7);
         vctest::setExfatBitmap(image, vctest::addExfatFile(image, "one", one, vctest::ExfatChain::Chained), false);
         EXPECT_FALSE(vctest::fsckExfatPasses(image));
         EXPECT_EQ(vctest::exfatFile(image, "one"), one);
       }},
  };
  FileNodes nodes(image, kVolume);
  DiskWiper::Services services = unguarded(nodes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const Bytes before = readAll(image);
    const auto result =
        DiskWiper(services).Wipe("/dev/disk9", WipeMethod::onePassZeros, {}, DiskWiper::Scope::FreeSpace);
    EXPECT_EQ(result.code, DiskWiper::kVolumeNeedsCheck) << result.text;
    EXPECT_NE(result.text.find("needs a check"), std::string::npos) << result.text;
    EXPECT_NE(result.text.find("chkdsk"), std::string::npos) << result.text;
    EXPECT_TRUE(readAll(image) == before) << "a byte of the volume changed";
  }
}

// A volume with no free cluster left: nothing to write, done at once.
TEST(FreeSpaceWipeRefusal, AFullVolumeIsWipedWithoutAWrite) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  writeAll(image, Bytes(kVolume, 0xA5));
  ASSERT_TRUE(tool({"mkfs.fat", "-F", "32", image}).ok());
  const std::string listing = tool({"mdir", "-i", image, "::"}).out;
  const auto at = listing.find(" bytes free");
  ASSERT_NE(at, std::string::npos) << listing;
  std::string free;  // "65 753 088 bytes free": the digits of that line
  for (size_t i = listing.rfind('\n', at) + 1; i < at; ++i)
    if (std::isdigit(static_cast<unsigned char>(listing[i]))) free += listing[i];
  ASSERT_TRUE(tool({"truncate", "-s", free, dir / "fill"}).ok());
  ASSERT_TRUE(tool({"mcopy", "-i", image, dir / "fill", "::fill"}).ok());
  const Bytes before = readAll(image);
  FileNodes nodes(image, kVolume);
  DiskWiper::Services services = unguarded(nodes);
  std::vector<double> seen;
  const auto result = DiskWiper(services).Wipe("/dev/disk9", WipeMethod::britishHMGIS5,
                                               [&](const DiskWiper::Progress& p) { seen.push_back(p.percent); },
                                               DiskWiper::Scope::FreeSpace);
  ASSERT_TRUE(result.ok()) << result.text;
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_DOUBLE_EQ(result.percent, 100.0);
  EXPECT_TRUE(readAll(image) == before);
}

}  // namespace
