// The converter end to end over a table of FAT32 volumes made by mkfs.fat and
// filled with mtools: after the conversion fsck.exfat finds the volume clean
// and sleuthkit reads every file with the bytes, name, times and attributes
// it read on the FAT32 volume before. A full volume is refused untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FatFixture.h"
#include "support/TempDir.h"

namespace {

using namespace f2e;


enum class Layout { Whole, Mbr, Gpt };

struct Volume {
  std::string image;
  uint64_t start = 0;  // 512-byte sectors
  uint64_t count = 0;
  Mtools mtools{""};
};

Volume makeVolume(const vctest::TempDir& dir, Layout layout, FatOptions opt) {
  Volume v;
  v.image = dir / "disk.img";
  if (layout == Layout::Whole) {
    makeFat32(v.image, opt);
    v.count = opt.bytes / 512;
  } else {
    const uint64_t diskBytes = opt.bytes + (2ull << 20);
    mustRun({"truncate", "-s", std::to_string(diskBytes), v.image});
    const std::string sectors = std::to_string(opt.bytes / 512);
    if (layout == Layout::Mbr) {
      run({"sh", "-c", "echo 'start=2048, size=" + sectors + ", type=c' | sfdisk -q \"$0\"", v.image});
    } else {
      mustRun({"sgdisk", "-n", "1:2048:+" + sectors, "-t", "1:0700", v.image});
    }
    opt.offsetSectors = 2048;
    makeFat32(v.image, opt);
    v.start = 2048;
    v.count = opt.bytes / 512;
  }
  v.mtools = Mtools(v.image, v.start);
  return v;
}

int convert(const Volume& v) {
  FaultyDisk write(v.image);
  return convertInPlace(v.image, write, v.start, v.count);
}

// A little of everything, for the geometry rows.
void mixed(const vctest::TempDir& dir, const Volume& v) {
  v.mtools("mmd", {"::Docs", "::Docs/Old"});
  v.mtools("mcopy", {randomFile(dir.path(), "a.bin", 100000, 1), "::Docs/Report 2024.bin"});
  v.mtools("mcopy", {randomFile(dir.path(), "b.bin", 3, 2), "::Docs/Old/tiny.txt"});
  v.mtools("mcopy", {randomFile(dir.path(), "c.bin", 0, 3), "::empty.dat"});
  v.mtools("mattrib", {"+r", "+h", "::Docs/Old/tiny.txt"});
}

struct Row {
  std::string name;
  Layout layout;
  FatOptions opt;
  std::function<void(const vctest::TempDir&, const Volume&)> fill;
  int expect = EXFAT_SUCCESS;
  size_t detailed = 300;
  std::string label;  // what the exFAT label must read when sleuthkit cannot read the source
};

// Test names and messages show the row by its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

FatOptions sized(uint64_t mib, uint32_t clusterSectors = 0, const std::string& label = {}, uint32_t sectorSize = 512) {
  FatOptions o;
  o.bytes = mib << 20;
  o.clusterSectors = clusterSectors;
  o.label = label;
  o.sectorSize = sectorSize;
  return o;
}

std::vector<Row> rows() {
  std::vector<Row> r;
  r.push_back({"Empty", Layout::Whole, sized(256), [](auto&, auto&) {}});
  r.push_back({"FullToTheLastCluster", Layout::Whole, sized(300, 8), [](const vctest::TempDir& dir, const Volume& v) {
                 const std::string listing = mustRun({"mdir", "-i", v.mtools.spec(), "::"});
                 const auto at = listing.find(" bytes free");
                 std::string digits;
                 for (size_t i = listing.rfind('\n', at) + 1; i < at; ++i) {
                   if (isdigit(static_cast<unsigned char>(listing[i]))) digits += listing[i];
                 }
                 const uint64_t cluster = 4096;
                 const std::string big = dir / "fill.bin";
                 mustRun({"truncate", "-s", std::to_string(std::stoull(digits) - 16 * cluster), big});
                 v.mtools("mcopy", {big, "::fill.bin"});
                 // Then one cluster at a time until mtools finds none left.
                 const std::string one = randomFile(dir.path(), "one", cluster, 9);
                 for (int i = 0; i < 64; ++i) {
                   if (!run({"mcopy", "-i", v.mtools.spec(), one, "::c" + std::to_string(i)}).ok()) break;
                 }
                 EXPECT_NE(mustRun({"mdir", "-i", v.mtools.spec(), "::"}).find(" 0 bytes free"), std::string::npos);
               }, EXFAT_NO_SPACE});
  r.push_back({"DeepFolders", Layout::Whole, sized(256), [](const vctest::TempDir& dir, const Volume& v) {
                 std::string path = "::";
                 for (int i = 0; i < 40; ++i) {
                   path += "level" + std::to_string(i);
                   v.mtools("mmd", {path});
                   path += "/";
                 }
                 v.mtools("mcopy", {randomFile(dir.path(), "deep.bin", 5000, 7), path + "bottom.bin"});
               }});
  r.push_back({"TenThousandFilesInOneFolder", Layout::Whole, sized(256),
               [](const vctest::TempDir& dir, const Volume& v) {
                 const std::string src = dir / "many";
                 std::filesystem::create_directory(src);
                 std::vector<std::string> args;
                 for (int i = 0; i < 10000; ++i) {
                   const std::string p = src + "/n" + std::to_string(100000 + i) + ".dat";
                   std::ofstream(p) << i;
                   args.push_back(p);
                 }
                 v.mtools("mmd", {"::many"});
                 args.push_back("::many/");
                 v.mtools("mcopy", args);
               },
               EXFAT_SUCCESS, 40});
  r.push_back({"LongAndUnicodeNames", Layout::Whole, sized(256), [](const vctest::TempDir& dir, const Volume& v) {
                 const std::string longName(150, 'x');  // sleuthkit cuts longer FAT names
                 v.mtools("mcopy", {randomFile(dir.path(), "n1", 10, 1), "::" + longName + ".txt"});
                 v.mtools("mcopy", {randomFile(dir.path(), "n2", 20, 2), "::Café crème.txt"});
                 v.mtools("mcopy", {randomFile(dir.path(), "n3", 30, 3), "::日本語のファイル.txt"});
                 v.mtools("mmd", {"::Ελληνικά φάκελος"});
                 v.mtools("mcopy", {randomFile(dir.path(), "n4", 40, 4), "::Ελληνικά φάκελος/Straße 😀.txt"});
                 v.mtools("mcopy", {randomFile(dir.path(), "n5", 50, 5), "::a name with  two  blanks and.dots.in.it"});
               }});
  r.push_back({"LowerCaseShortNames", Layout::Whole, sized(256), [](const vctest::TempDir& dir, const Volume& v) {
                 v.mtools("mcopy", {randomFile(dir.path(), "l1", 10, 1), "::readme.txt"});
                 v.mtools("mcopy", {randomFile(dir.path(), "l2", 10, 2), "::NOTES.txt"});
                 v.mtools("mcopy", {randomFile(dir.path(), "l3", 10, 3), "::data.BIN"});
                 v.mtools("mmd", {"::lower"});
               }});
  r.push_back({"FragmentedFilesWrittenInterleaved", Layout::Whole, sized(256, 1),
               [](const vctest::TempDir& dir, const Volume& v) {
                 // Small files side by side, every other one deleted: what is
                 // written next fills the holes one cluster apart.
                 for (int i = 0; i < 24; ++i) v.mtools("mcopy", {randomFile(dir.path(), "s", 700, i), "::s" + std::to_string(i)});
                 for (int i = 0; i < 24; i += 2) v.mtools("mdel", {"::s" + std::to_string(i)});
                 v.mtools("mcopy", {randomFile(dir.path(), "frag1", 8000, 90), "::fragmented one.bin"});
                 for (int i = 1; i < 24; i += 4) v.mtools("mdel", {"::s" + std::to_string(i)});
                 v.mtools("mcopy", {randomFile(dir.path(), "frag2", 3000, 91), "::fragmented two.bin"});
               }});
  r.push_back({"ZeroLengthFiles", Layout::Whole, sized(256), [](const vctest::TempDir& dir, const Volume& v) {
                 v.mtools("mmd", {"::z"});
                 for (int i = 0; i < 5; ++i) v.mtools("mcopy", {randomFile(dir.path(), "z", 0, 0), "::z/zero" + std::to_string(i)});
               }});
  r.push_back({"Label", Layout::Whole, sized(256, 0, "MY DISK"), mixed});
  const std::pair<uint32_t, uint64_t> clusters[] = {{1, 256}, {2, 256}, {4, 300}, {8, 300}, {16, 600}, {32, 1100}, {64, 2100}};
  for (auto [spc, mib] : clusters) {
    r.push_back({"Cluster" + std::to_string(spc * 512), Layout::Whole, sized(mib, spc), mixed});
  }
  r.push_back({"PartitionOnMbr", Layout::Mbr, sized(256, 0, "ON MBR"), mixed});
  r.push_back({"PartitionOnGpt", Layout::Gpt, sized(256, 0, "ON GPT"), mixed});
  // mtools cannot write into volumes of 4096-byte sectors: this one holds its label.
  // Sleuthkit does not read it either: the label is compared with what mkfs.fat was given.
  r.push_back({"Sectors4096", Layout::Whole, sized(400, 2, "FOUR K", 4096), [](auto&, auto&) {}, EXFAT_SUCCESS, 0,
               "FOUR K"});
  return r;
}

class ConversionTable : public ::testing::TestWithParam<Row> {};

TEST_P(ConversionTable, ConvertsKeepingEveryFile) {
  const Row& row = GetParam();
  vctest::TempDir dir;
  const Volume v = makeVolume(dir, row.layout, row.opt);
  row.fill(dir, v);
  std::string report;
  ASSERT_TRUE(fsckFat(v.image, v.start, &report)) << report;
  Seen before;
  if (row.label.empty()) {
    before = readVolume(v.image, v.start, row.detailed);
  } else {
    before.label = row.label;
  }
  const std::string hashBefore = row.expect != EXFAT_SUCCESS ? fileHash(v.image) : std::string();

  const int result = convert(v);
  ASSERT_EQ(result, row.expect);
  if (row.expect != EXFAT_SUCCESS) {
    EXPECT_EQ(fileHash(v.image), hashBefore) << "a refused volume is left as it was";
    return;
  }
  EXPECT_EQ(fileSystemName(v.image, v.start), "EXFAT");
  EXPECT_TRUE(fsckExfat(v.image, v.start, &report)) << report;
  const Seen after = readVolume(v.image, v.start, row.detailed);
  EXPECT_EQ(after.label, before.label);
  ASSERT_EQ(after.files.size(), before.files.size());
  for (const auto& [path, file] : before.files) {
    auto it = after.files.find(path);
    ASSERT_NE(it, after.files.end()) << path << " missing; after: " << [&] {
      std::string names;
      for (const auto& [p, f] : after.files) names += p + "\n";
      return names;
    }();
    EXPECT_EQ(it->second.kind, file.kind) << path;
    EXPECT_EQ(it->second.size, file.size) << path;
    EXPECT_EQ(it->second.times, file.times) << path;
    EXPECT_EQ(it->second.attributes, file.attributes) << path;
    EXPECT_TRUE(it->second.bytes == file.bytes) << path;
  }
}

// mtools' argv with its short names written in `codepage` (mtools' own
// default is 850).
std::vector<std::string> inCodePage(const vctest::TempDir& dir, unsigned codepage, std::vector<std::string> argv) {
  const std::string rc = dir / ("cp" + std::to_string(codepage) + ".mtoolsrc");
  vctest::writeFile(rc, "default_codepage=" + std::to_string(codepage) + "\n");
  argv.insert(argv.begin(), {"env", "MTOOLSRC=" + rc});
  return argv;
}

// The names of mdir's listing whose entries have no long name: its columns
// of eight and three characters (case flags applied), joined by a dot. A
// long name would follow the time at the end of the line.
std::set<std::string> shortOnlyNames(const std::string& listing) {
  std::set<std::string> names;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const size_t n = line.size();
    if (n < 13 || line[n - 3] != ':' || !isdigit(static_cast<unsigned char>(line[n - 1]))) continue;
    std::vector<std::string> chars;  // one UTF-8 character each
    for (const char c : line) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) chars.emplace_back();
      chars.back() += c;
    }
    auto column = [&](size_t from, size_t to) {
      std::string text;
      for (size_t i = from; i < to; ++i) text += chars[i];
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    const std::string base = column(0, 8), ext = column(9, 12);
    if (base != "." && base != "..") names.insert(ext.empty() ? base : base + "." + ext);
  }
  return names;
}

// Short names without a long name, which mtools stores upper-cased with the
// case flags of byte 12 set: each reads after the conversion as Linux's
// vfat driver shows it, through code page 437's own lower-case table, and
// as mdir lists it on the FAT32 volume before.
TEST(ShortNames, ReadThroughTheLowerCaseTableOfCodePage437) {
  struct Name {
    std::string written, shown;
    unsigned codepage = 437;
    bool folder = false;
  };
  std::vector<Name> names;
  // Every capital past ASCII that the table lowers: with the base's flag
  // alone, the extension's alone, and both.
  const std::pair<std::string, std::string> letters[] = {{"Ç", "ç"}, {"Ä", "ä"}, {"Å", "å"}, {"É", "é"}, {"Æ", "æ"},
                                                         {"Ö", "ö"}, {"Ü", "ü"}, {"Ñ", "ñ"}, {"Σ", "σ"}, {"Φ", "φ"}};
  for (const auto& [upper, lower] : letters) {
    for (const std::string& name : {lower + "a.TXT", upper + "A." + lower + "a", lower + "b." + lower + "b"}) {
      names.push_back({name, name});
    }
  }
  names.push_back({"ñandu", "ñandu", 437, true});
  names.push_back({"ñandu/éléphant.txt", "ñandu/éléphant.txt"});
  // Õ is 0xE5 in code page 850, so the entry starts with 0x05, read as σ.
  names.push_back({"õé.txt", "σé.txt", 850});

  vctest::TempDir dir;
  const Volume v = makeVolume(dir, Layout::Whole, sized(256));
  for (const Name& name : names) {
    if (name.folder) {
      mustRun(inCodePage(dir, name.codepage, {"mmd", "-i", v.image, "::" + name.written}));
    } else {
      vctest::writeFile(dir / "content", name.shown);
      mustRun(inCodePage(dir, name.codepage, {"mcopy", "-i", v.image, dir / "content", "::" + name.written}));
    }
  }
  std::map<std::string, std::set<std::string>> listed;  // by folder
  for (const std::string folder : {"", "ñandu"}) {
    listed[folder] = shortOnlyNames(mustRun(inCodePage(dir, 437, {"mdir", "-i", v.image, "::" + folder})));
  }
  for (const Name& name : names) {
    const size_t slash = name.shown.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.shown.substr(0, slash);
    EXPECT_TRUE(listed[folder].count(name.shown.substr(slash + 1))) << name.shown << " is not what mdir lists";
  }

  ASSERT_EQ(convert(v), EXFAT_SUCCESS);
  std::string report;
  EXPECT_TRUE(fsckExfat(v.image, 0, &report)) << report;
  const Seen after = readVolume(v.image, 0, 0);
  std::string missing, found;
  for (const Name& name : names) {
    const auto it = after.files.find(name.shown);
    if (it == after.files.end()) {
      missing += name.shown + "\n";
    } else if (!name.folder) {
      EXPECT_EQ(it->second.bytes, name.shown);
    }
  }
  for (const auto& [path, file] : after.files) found += path + "\n";
  EXPECT_TRUE(missing.empty()) << "missing:\n" << missing << "the exFAT volume holds:\n" << found;
  EXPECT_EQ(after.files.size(), names.size());
}

// The creation stamp of each file of the exFAT top folder, read from its
// file entry as "2021-06-15 10:21:00.55".
std::map<std::string, std::string> creationStamps(const std::string& image) {
  std::map<std::string, std::string> stamps;
  for (const auto& [name, entry] : exfatTopFileEntries(image)) {
    const uint32_t stamp = le(entry, 8, 4);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%02u", 1980 + (stamp >> 25), stamp >> 21 & 15,
                  stamp >> 16 & 31, stamp >> 11 & 31, stamp >> 5 & 63, (stamp & 31) * 2, unsigned(uint8_t(entry[20])));
    stamps[name] = text;
  }
  return stamps;
}

// FAT's creation 10 ms count runs to 199; Linux's vfat driver reads one of
// 200-255 as two seconds more and the rest as the count. After the
// conversion each creation stamp holds what Linux read before, carried
// over a year's, a leap day's and 2100's end; past 2107, which exFAT
// cannot hold, its last moment. Sleuthkit shows the whole seconds of the
// years it can (it adds a second for a count of 100 or more). A creation
// date of 0, never recorded, takes the write time.
TEST(CreationTimes, ReadAsLinuxReadThemOnFat) {
  struct Stamp {
    const char* name;
    unsigned year, month, day, hour, minute, second, count;
    const char* created;  // "": the write time
    const char* shown;    // by sleuthkit; "" where it shows no such year
  };
  const Stamp stamps[] = {
      {"A", 2021, 6, 15, 10, 20, 58, 255, "2021-06-15 10:21:00.55", "2021-06-15 10:21:00"},
      {"B", 2021, 12, 31, 23, 59, 58, 200, "2022-01-01 00:00:00.00", "2022-01-01 00:00:00"},
      {"C", 2024, 2, 28, 23, 59, 58, 230, "2024-02-29 00:00:00.30", "2024-02-29 00:00:00"},
      {"D", 2100, 2, 28, 23, 59, 58, 201, "2100-03-01 00:00:00.01", ""},
      {"E", 2024, 2, 28, 23, 59, 58, 199, "2024-02-28 23:59:58.199", "2024-02-28 23:59:59"},
      {"F", 2107, 12, 31, 23, 59, 58, 255, "2107-12-31 23:59:58.199", ""},
      {"G", 1980, 0, 0, 12, 0, 0, 77, "", ""},
  };
  vctest::TempDir dir;
  const Volume v = makeVolume(dir, Layout::Whole, sized(256));
  for (const Stamp& s : stamps) v.mtools("mcopy", {randomFile(dir.path(), "t", 10, 1), std::string("::") + s.name + ".BIN"});
  const std::string boot = readBytes(v.image, 0, 512);
  const uint64_t sector = le(boot, 11, 2), clusterBytes = sector * uint8_t(boot[13]);
  const uint64_t root = (le(boot, 14, 2) + uint64_t(uint8_t(boot[16])) * le(boot, 36, 4)) * sector +
                        (le(boot, 44, 4) - 2) * clusterBytes;
  const std::string slots = readBytes(v.image, root, 8 * clusterBytes);
  for (const Stamp& s : stamps) {
    const size_t at = slots.find(std::string(s.name) + "       BIN");
    ASSERT_NE(at, std::string::npos) << s.name;
    const unsigned date = s.month ? (s.year - 1980) << 9 | s.month << 5 | s.day : 0;
    const unsigned time = s.hour << 11 | s.minute << 5 | s.second / 2;
    writeBytes(v.image, root + at + 13,
               std::string{char(s.count), char(time), char(time >> 8), char(date), char(date >> 8)});
  }
  std::string report;
  ASSERT_TRUE(fsckFat(v.image, 0, &report)) << report;

  ASSERT_EQ(convert(v), EXFAT_SUCCESS);
  EXPECT_TRUE(fsckExfat(v.image, 0, &report)) << report;
  const Seen after = readVolume(v.image, 0, 0);
  const std::map<std::string, std::string> created = creationStamps(v.image);
  for (const Stamp& s : stamps) {
    const std::string name = std::string(s.name) + ".BIN";
    ASSERT_TRUE(after.files.count(name) && created.count(name)) << name;
    const std::string& times = after.files.at(name).times;  // written | accessed | created
    if (*s.shown) {
      EXPECT_EQ(times.substr(times.rfind(" | ") + 3), std::string(s.shown) + " (UTC)") << name;
    }
    if (*s.created) {
      EXPECT_EQ(created.at(name), s.created) << name;
    } else {
      EXPECT_EQ(times.substr(times.rfind(" | ") + 3), times.substr(0, times.find(" | "))) << name;
    }
  }
}

// A volume left mounted or marked with a disk error has a FAT that may lag
// behind its files: the boot sector's dirty bit, or either flag cleared in
// FAT entry 1 of the FAT in use, refuses it untouched.
TEST(ConversionRefusal, AVolumeNotCleanlyUnmountedOrWithADiskErrorIsLeftUntouched) {
  struct Mark {
    const char* what;
    uint64_t fat;        // whose entry 1 loses `flag`
    uint32_t flag;       // 0: none
    bool bootDirty;      // bit 0 of the boot sector's state byte
    uint16_t extFlags;   // 0x81: mirroring off, the second FAT in use
  };
  const Mark marks[] = {
      {"not cleanly unmounted", 0, 0x08000000u, false, 0},
      {"a disk error", 0, 0x04000000u, false, 0},
      {"mounted, by the boot sector", 0, 0, true, 0},
      {"not cleanly unmounted, by the second FAT in use", 1, 0x08000000u, false, 0x81},
  };
  for (const Mark& mark : marks) {
    SCOPED_TRACE(mark.what);
    vctest::TempDir dir;
    const Volume v = makeVolume(dir, Layout::Whole, sized(256));
    v.mtools("mcopy", {randomFile(dir.path(), "kept", 300000, 7), "::kept.bin"});
    const std::string boot = readBytes(v.image, 0, 512);
    const uint64_t reserved = uint8_t(boot[14]) | uint8_t(boot[15]) << 8;
    const uint64_t fatSectors =
        uint8_t(boot[36]) | uint8_t(boot[37]) << 8 | uint8_t(boot[38]) << 16 | uint64_t(uint8_t(boot[39])) << 24;
    const uint64_t entry1 = (reserved + mark.fat * fatSectors) * 512 + 4;
    const std::string old = readBytes(v.image, entry1, 4);
    uint32_t value = uint8_t(old[0]) | uint8_t(old[1]) << 8 | uint8_t(old[2]) << 16 | uint32_t(uint8_t(old[3])) << 24;
    value &= ~mark.flag;
    writeBytes(v.image, entry1, std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)});
    if (mark.bootDirty) writeBytes(v.image, 0x41, std::string(1, char(boot[0x41] | 1)));
    if (mark.extFlags) writeBytes(v.image, 40, std::string{char(mark.extFlags), char(mark.extFlags >> 8)});
    const std::string hashBefore = fileHash(v.image);
    EXPECT_EQ(convert(v), EXFAT_FS_CHECK_ERROR);
    EXPECT_EQ(fileHash(v.image), hashBefore);
    EXPECT_EQ(fileSystemName(v.image), "FAT32");
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, ConversionTable, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
