#include "FuncLayer/DiskParse/CNtfsParse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/xattr.h>

#include <functional>
#include <regex>
#include <sstream>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/NtfsCompression.h"
#include "FuncLayer/FuseMount.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/TempDir.h"

namespace {

using vctest::putLe32;
using vctest::putLe64;

constexpr uint64_t kMiB = 1 << 20;

void putLe16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

UsedRunMap parse(const std::string& image, uint64_t firstSector, bool* ready = nullptr) {
  CDiskIO io(image, nullptr);
  CNtfsParse parser;
  parser.Init(&io, firstSector);
  if (ready) *ready = parser.IsReady();
  UsedRunMap runs;
  if (!parser.GetBitmap(&io, runs)) runs.clear();
  return runs;
}

// ---- Volumes made by mkntfs and ntfscp, read back by ntfscat ---------------

void ntfsTemplate(const std::string& image, uint32_t cluster) {
  const std::string key = "ntfs-" + std::to_string(cluster);
  vctest::fromTemplate(key, 24 * kMiB, [cluster](const std::string& t) {
    vctest::makeNtfsVolume(t, 24 * kMiB, cluster, vctest::sampleFiles(10, {300000, 5000, kMiB, 40000, 123457}));
  }, image);
}

class NtfsVolumes : public ::testing::TestWithParam<uint32_t> {};

TEST_P(NtfsVolumes, UsedUnitsAreTheNonZeroBytesThatNtfscatReadsFromBitmap) {
  vctest::TempDir dir;
  const std::string volume = dir / "ntfs.img";
  ntfsTemplate(volume, GetParam());
  ASSERT_GE(vctest::ntfsMftRunCount(volume), 2) << "the fixture's $MFT is not fragmented";
  const UsedRunMap oracle = vctest::ntfsBitmapOracle(volume);
  ASSERT_FALSE(oracle.empty());
  EXPECT_EQ(parse(volume, 0), oracle);
  // mkntfs marks the bits past the last cluster used, so when the cluster
  // count is not a multiple of 8 the partly covered last unit is in the map.
  const uint64_t clusters = vctest::ntfsClusterCount(volume);
  if (clusters % 8) EXPECT_EQ(oracle.rbegin()->first + oracle.rbegin()->second, (clusters + 7) / 8);

  // The same volume 1 MiB into a disk: the map still counts from the volume.
  const std::string disk = dir / "disk.img";
  vctest::makeSparse(disk, 26 * kMiB);
  vctest::embedImage(volume, disk, kMiB);
  EXPECT_EQ(parse(disk, kMiB / 512), oracle);
}

INSTANTIATE_TEST_SUITE_P(ClusterSizes, NtfsVolumes, ::testing::Values(512u, 4096u));

// ---- A hand-built volume: $MFT continued through its attribute list --------
//
// 4096 clusters of 512 bytes, records of 1024 bytes. $MFT has 16 records in
// two runs; record 0 maps the first (records 0-7), extension record 7 the
// second (records 8-15). $Bitmap (record 6) keeps its data attribute in
// record 10, which only the second run reaches. Record 0's run list crosses
// byte 510, where the update sequence keeps its real bytes.
struct SyntheticNtfs {
  uint16_t bytesPerSector = 512;
  uint8_t sectorsPerCluster = 1;
  uint16_t secondListEntryLength = 32;
  uint64_t extensionLowestVcn = 16;
  std::string extensionRunList = std::string("\x21\x10\x2C\x01\x00", 5);  // 16 clusters at 300
  bool tearBitmapRecord = false;
  bool dropEndMarker = false;
  std::string bitmap = bitmapBytes();

  static constexpr uint64_t kBitmapCluster = 4000;

  static std::string bitmapBytes() {
    std::string b(512, '\0');
    b[0] = b[1] = '\xFF';
    b[3] = '\x01';
    b[511] = '\x80';
    return b;
  }

  static std::string nonResidentData(uint64_t lowest, uint64_t highest, uint64_t size, const std::string& runs) {
    std::string a(64, '\0');
    a += runs;
    a.resize((a.size() + 7) / 8 * 8, '\0');
    putLe32(a, 0, 0x80);
    putLe32(a, 4, static_cast<uint32_t>(a.size()));
    a[8] = 1;
    putLe16(a, 10, 64);
    putLe64(a, 16, lowest);
    putLe64(a, 24, highest);
    putLe16(a, 32, 64);
    putLe64(a, 40, (highest - lowest + 1) * 512);
    putLe64(a, 48, size);
    putLe64(a, 56, size);
    return a;
  }

  // Entries: (lowest VCN, record holding the data attribute, entry length).
  static std::string attributeList(const std::vector<std::tuple<uint64_t, uint64_t, uint16_t>>& entries) {
    std::string value;
    for (const auto& [vcn, record, length] : entries) {
      std::string e(32, '\0');
      putLe32(e, 0, 0x80);
      putLe16(e, 4, length);
      e[7] = 26;
      putLe64(e, 8, vcn);
      putLe64(e, 16, record);
      value += e;
    }
    std::string a(24, '\0');
    putLe32(a, 0, 0x20);
    putLe32(a, 4, static_cast<uint32_t>(24 + value.size()));
    putLe32(a, 16, static_cast<uint32_t>(value.size()));
    putLe16(a, 20, 24);
    return a + value;
  }

  // A resident attribute that only takes room.
  static std::string filler(uint32_t length) {
    std::string a(length, '\0');
    putLe32(a, 0, 0x30);
    putLe32(a, 4, length);
    putLe32(a, 16, length - 24);
    putLe16(a, 20, 24);
    return a;
  }

  std::string record(uint32_t number, uint64_t base, const std::vector<std::string>& attributes, bool torn) const {
    std::string r(1024, '\0');
    r.replace(0, 4, "FILE");
    putLe16(r, 4, 48);  // update sequence at 48: number, then two saved words
    putLe16(r, 6, 3);
    putLe16(r, 20, 56);
    putLe16(r, 22, 1);  // in use
    size_t at = 56;
    for (const std::string& a : attributes) r.replace(at, a.size(), a), at += a.size();
    if (!dropEndMarker) putLe32(r, at, 0xFFFFFFFF);
    putLe32(r, 24, static_cast<uint32_t>(dropEndMarker ? at : at + 8));
    putLe32(r, 28, 1024);
    putLe64(r, 32, base);
    putLe32(r, 44, number);
    putLe16(r, 48, 7);
    r.replace(50, 2, r.substr(510, 2));
    r.replace(52, 2, r.substr(1022, 2));
    putLe16(r, 510, 7);
    putLe16(r, 1022, torn ? 8 : 7);
    return r;
  }

  static uint64_t recordOffset(uint32_t number) { return (number < 8 ? 100 + 2 * number : 300 + 2 * (number - 8)) * 512; }

  void write(const std::string& path) const {
    vctest::makeSparse(path, 4096 * 512);
    std::string boot(512, '\0');
    boot.replace(0, 11, "\xEB\x52\x90NTFS    ");
    putLe16(boot, 11, bytesPerSector);
    boot[13] = static_cast<char>(sectorsPerCluster);
    boot[21] = '\xF8';
    putLe64(boot, 40, 4096);
    putLe64(boot, 48, 100);
    putLe64(boot, 56, 200);
    boot[64] = '\xF6';  // records of 2^10 bytes
    boot[68] = 1;
    putLe16(boot, 510, 0xAA55);
    vctest::writeAt(path, 0, boot);
    // 16 clusters at 100, the start in an 8-byte field that spans bytes 506-513.
    const std::string mftRuns("\x81\x10\x64\0\0\0\0\0\0\0\x00", 11);
    vctest::writeAt(path, recordOffset(0),
                    record(0, 0, {attributeList({{0, 0, 32}, {16, 7, secondListEntryLength}}), filler(296),
                                  nonResidentData(0, 15, 16 * 1024, mftRuns)}, false));
    vctest::writeAt(path, recordOffset(7), record(7, 0, {nonResidentData(extensionLowestVcn, 31, 0, extensionRunList)}, false));
    vctest::writeAt(path, recordOffset(6), record(6, 0, {attributeList({{0, 10, 32}})}, false));
    const std::string bitmapRuns("\x21\x01\xA0\x0F\x00", 5);  // 1 cluster at 4000
    vctest::writeAt(path, recordOffset(10), record(10, 6, {nonResidentData(0, 0, 512, bitmapRuns)}, tearBitmapRecord));
    vctest::writeAt(path, kBitmapCluster * 512, bitmap);
  }
};

TEST(NtfsParse, FollowsTheAttributeListsOfMftAndBitmap) {
  vctest::TempDir dir;
  SyntheticNtfs volume;
  volume.write(dir / "v.img");
  bool ready = false;
  EXPECT_EQ(parse(dir / "v.img", 0, &ready), (UsedRunMap{{0, 2}, {3, 1}, {511, 1}}));
  EXPECT_TRUE(ready);
}

struct Damage {
  const char* name;
  std::function<void(SyntheticNtfs&)> change;
  bool ready;  // Init still succeeds; only the bitmap is refused
};

class NtfsDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(NtfsDamage, IsRefusedInsteadOfGuessed) {
  vctest::TempDir dir;
  SyntheticNtfs volume;
  GetParam().change(volume);
  volume.write(dir / "v.img");
  if (std::string(GetParam().name) == "BitmapPastTheImageEnd") ASSERT_EQ(::truncate((dir / "v.img").c_str(), 4000 * 512), 0);
  bool ready = !GetParam().ready;
  EXPECT_TRUE(parse(dir / "v.img", 0, &ready).empty());
  EXPECT_EQ(ready, GetParam().ready);
}

const Damage kDamages[] = {
    {"ZeroBytesPerSector", [](SyntheticNtfs& v) { v.bytesPerSector = 0; }, false},
    {"ZeroSectorsPerCluster", [](SyntheticNtfs& v) { v.sectorsPerCluster = 0; }, false},
    {"ThreeSectorsPerCluster", [](SyntheticNtfs& v) { v.sectorsPerCluster = 3; }, false},
    {"AttributeListEntryOfLengthZero", [](SyntheticNtfs& v) { v.secondListEntryLength = 0; }, false},
    {"RunLengthFieldOfNineBytes",
     [](SyntheticNtfs& v) { v.extensionRunList = std::string("\x19\x10\0\0\0\0\0\0\0\0\x2C\x00", 12); }, false},
    {"RunOutsideTheVolume", [](SyntheticNtfs& v) { v.extensionRunList = std::string("\x21\x10\xFF\x0F\x00", 5); }, false},
    {"ExtensionLeavesAVcnGap", [](SyntheticNtfs& v) { v.extensionLowestVcn = 17; }, false},
    {"AttributesWithoutEndMarker", [](SyntheticNtfs& v) { v.dropEndMarker = true; }, false},
    {"TornBitmapRecord", [](SyntheticNtfs& v) { v.tearBitmapRecord = true; }, true},
    {"BitmapPastTheImageEnd", [](SyntheticNtfs&) {}, true},
};

INSTANTIATE_TEST_SUITE_P(Fields, NtfsDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Run lists ---------------------------------------------------------------

TEST(NtfsRunList, DecodesAbsoluteThenRelativeStarts) {
  const std::string list("\x21\x18\x34\x56\x11\x05\xF0\x00", 8);
  std::vector<SRunInfo> runs;
  ASSERT_TRUE(NtfsRunList::Decode(reinterpret_cast<const uint8_t*>(list.data()), list.size(), 1 << 20, runs));
  EXPECT_EQ(runs, (std::vector<SRunInfo>{{0x5634, 24}, {0x5624, 5}}));
}

TEST(NtfsRunList, RefusesMalformedLists) {
  const std::string bad[] = {
      std::string("\x21\x18\x34\x56\x11\x05\x00\x00", 8),  // second offset holds 0
      std::string("\x21\x18\x34\x56\x01\x05\x00", 7),      // sparse entry
      std::string("\x21\x00\x34\x56\x00", 5),              // zero length
      std::string("\x21\x18\x34\x56", 4),                  // no end marker
      std::string("\x21\x18\x34", 3),                      // field past the end
      std::string("\x11\x05\x10\x11\x05\xE0\x00", 7),      // runs back before cluster 0
  };
  for (const std::string& list : bad) {
    std::vector<SRunInfo> runs{{7, 7}};
    EXPECT_FALSE(NtfsRunList::Decode(reinterpret_cast<const uint8_t*>(list.data()), list.size(), 1 << 20, runs));
    EXPECT_EQ(runs.size(), 1u) << "runs changed on failure";
  }
}

TEST(NtfsRunList, KeepsHolesInPlaceWhenMapped) {
  // 8 clusters at 0x100, a hole of 4, 3 clusters 0x10 further on.
  const std::string list("\x21\x08\x00\x01\x01\x04\x11\x03\x10\x00", 10);
  const auto* bytes = reinterpret_cast<const uint8_t*>(list.data());
  std::vector<SRunInfo> mapped, allocated;
  ASSERT_TRUE(NtfsRunList::DecodeMapped(bytes, list.size(), 1 << 20, mapped));
  EXPECT_EQ(mapped, (std::vector<SRunInfo>{{0x100, 8}, {NtfsRunList::kHole, 4}, {0x110, 3}}));
  EXPECT_EQ(NtfsRunList::Clusters(mapped), 15u);
  ASSERT_TRUE(NtfsRunList::DecodeAllocated(bytes, list.size(), 1 << 20, allocated));
  EXPECT_EQ(allocated, (std::vector<SRunInfo>{{0x100, 8}, {0x110, 3}}));
}

// ---- Compressed units ----------------------------------------------------------

// The runs of the unnamed data of `name` as ntfsinfo lists them, a hole as
// kHole.
std::vector<SRunInfo> ntfsinfoRuns(const std::string& image, const std::string& name) {
  const std::string info = vctest::runToolStdout({"ntfsinfo", "-v", "-F", name, image}).out;
  std::istringstream lines(info.substr(info.rfind("Runlist:")));
  std::string line;
  std::getline(lines, line);
  std::vector<SRunInfo> runs;
  static const std::regex run(R"(^\s*0x[0-9a-f]+\s+(0x[0-9a-f]+|<HOLE>)\s+(0x[0-9a-f]+)\s*$)");
  std::smatch m;
  while (std::getline(lines, line) && std::regex_match(line, m, run))
    runs.push_back({m[1] == "<HOLE>" ? NtfsRunList::kHole : std::stoull(m[1], nullptr, 16),
                    std::stoull(m[2], nullptr, 16)});
  return runs;
}

// The units of files ntfs-3g compressed (16 clusters of 4 KiB), read from
// their clusters and expanded, are the bytes ntfscat reads: text that
// compresses far, bytes that do not (their chunks stored as they are), a
// file whose last unit ends in a hole. Any change to the stored bytes of a
// unit either fails or reads otherwise.
TEST(NtfsCompression, UnitsNtfs3gCompressedExpandToWhatNtfscatReads) {
  if (!vctest::fuseAvailable()) GTEST_SKIP() << "no FUSE mount here";
  vctest::TempDir dir;
  const std::string image = dir / "volume.img", at = dir / "mnt";
  vctest::makeSparse(image, 32 * kMiB);
  vctest::mustRun({"mkntfs", "-F", "-Q", "-q", image});
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the report; ";
  const std::pair<const char*, std::string> files[] = {
      {"text.txt", text},
      {"mixed.bin", text.substr(0, 50000) + vctest::patternBytes(60000, 3) + text.substr(0, 20000)},
      {"random.bin", vctest::patternBytes(100000, 4)},
  };
  {
    vctest::FuseMount mount({"ntfs-3g", "-o", "no_detach,compression", image, at}, at);
    if (!mount.mounted()) GTEST_SKIP() << "ntfs-3g cannot mount here";
    const unsigned char be[4] = {0, 0, 0x08, 0x10};
    ASSERT_EQ(::setxattr(at.c_str(), "system.ntfs_attrib_be", be, 4, 0), 0);
    for (const auto& [name, bytes] : files) vctest::writeFile(at + "/" + name, bytes);
    mount.unmount();
  }
  constexpr uint64_t kCluster = 4096, kUnit = 16 * kCluster;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::string want = vctest::ntfsFile(image, name);
    ASSERT_EQ(want, bytes);
    const std::vector<SRunInfo> runs = ntfsinfoRuns(image, name);
    ASSERT_FALSE(runs.empty());
    std::vector<uint64_t> vcns;  // cluster of each VCN, kHole in a hole
    for (const SRunInfo& r : runs)
      for (uint64_t i = 0; i < r.u64ClusterCount; ++i)
        vcns.push_back(r.IsHole() ? NtfsRunList::kHole : r.u64StartCluster + i);
    std::string read;
    bool compressedUnit = false;
    for (size_t unit = 0; unit * 16 < vcns.size(); ++unit) {
      std::string stored;
      for (size_t v = unit * 16; v < std::min(vcns.size(), unit * 16 + 16); ++v)
        if (vcns[v] != NtfsRunList::kHole) stored += vctest::readAt(image, vcns[v] * kCluster, kCluster);
      std::string out(kUnit, '\x55');
      if (stored.size() == kUnit) {
        out = stored;
      } else if (!stored.empty()) {
        compressedUnit = true;
        ASSERT_TRUE(NtfsCompression::Expand(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(),
                                            reinterpret_cast<uint8_t*>(out.data()), out.size()));
        std::string changed = stored;
        changed[2 + (unit * 131 % 500)] ^= 0x5A;  // a byte of the first chunk's tokens
        std::string other(kUnit, '\0');
        const bool expands = NtfsCompression::Expand(reinterpret_cast<const uint8_t*>(changed.data()), changed.size(),
                                                     reinterpret_cast<uint8_t*>(other.data()), other.size());
        EXPECT_TRUE(!expands || other != out) << "a changed unit reads the same";
      } else {
        out.assign(kUnit, '\0');
      }
      read += out;
    }
    EXPECT_TRUE(compressedUnit || std::string(name) == "random.bin") << "nothing was compressed";
    read.resize(want.size());
    EXPECT_TRUE(read == want) << "the expanded units differ from what ntfscat reads";
  }
}

}  // namespace
