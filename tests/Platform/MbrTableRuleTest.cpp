// The partition-table rule on first sectors written by the real tools
// (sfdisk, sgdisk, mkfs.fat), then changed one field at a time.
#include "Platform/MbrTableRule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace {

using Sector = std::string;
constexpr uint64_t kDiskSectors = 32768;  // 16 MiB

// Runs one tool to its end and records a fatal failure if it does not succeed. ASSERT_TRUE returns
// from this function only, so the caller still goes on with whatever the image holds by then.
void run(const std::vector<std::string>& argv, const std::string& input = {}) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  if (!input.empty()) spec.stdinData = input;
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  ASSERT_TRUE(r.ok()) << argv.at(0) << ": " << r.err;
}

// The first sector of a fresh 16 MiB image after `make` ran on it.
Sector firstSector(const std::function<void(const std::string&)>& make) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  // The file needs its full size before the tool runs, as the tools lay out their tables by it:
  // 32768 * 512 = 16777216 bytes, all reading as zero.
  run({"truncate", "-s", std::to_string(kDiskSectors * 512), image});
  make(image);
  Sector sector(512, '\0');
  std::ifstream(image, std::ios::binary).read(sector.data(), 512);
  return sector;
}

// The first entry covers sectors 2048 to 6143 and the second 8192 to 16383, so there is a gap
// between them and room behind them on the 32768-sector disk.
Sector twoPartitions() {
  return firstSector([](const std::string& image) {
    run({"sfdisk", "--quiet", image}, "start=2048, size=4096, type=7\nstart=8192, size=8192, type=c\n");
  });
}

// Formats the whole image as one volume, without partitions. Extra options go in front of the
// image path, which comes last.
Sector fat32(const std::vector<std::string>& options = {}) {
  return firstSector([&](const std::string& image) {
    std::vector<std::string> argv = {"mkfs.fat", "-F", "32"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(image);
    run(argv);
  });
}

// Little-endian, as the start and size fields of an MBR entry are stored: 6000 is 0x1770 and
// becomes 70 17 00 00.
void setLe32(Sector& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// The table begins at byte 446 and an entry takes 16 bytes, so the second starts at 462. Within an
// entry, byte 0 is the boot flag, byte 4 the type, bytes 8 to 11 the start and bytes 12 to 15 the
// number of sectors.
constexpr size_t kSecond = 446 + 16;

TEST(MbrTableRule, HoldsForAValidTableWhateverStandsInFrontOfIt) {
  const Sector table = twoPartitions();
  const Sector bootSector = fat32();
  struct Case {
    const char* what;
    std::function<void(Sector&)> change;
    bool holds;
  };
  // Two of the cases in numbers: a size of 32768 from start 8192 ends at 40960, past the disk, and
  // a start of 6000 lies below 6144, where the first entry ends.
  const std::vector<Case> cases = {
      {"as sfdisk wrote it", [](Sector&) {}, true},
      {"behind an old FAT32 boot sector", [&](Sector& s) { s.replace(0, 446, bootSector.substr(0, 446)); }, true},
      {"boot flag neither 0 nor 0x80", [](Sector& s) { s[kSecond] = char(0x40); }, false},
      {"a type no system gives", [](Sector& s) { s[kSecond + 4] = char(0x99); }, false},
      {"ends past the disk", [](Sector& s) { setLe32(s, kSecond + 12, uint32_t(kDiskSectors)); }, false},
      {"overlaps the first", [](Sector& s) { setLe32(s, kSecond + 8, 6000); }, false},
      {"starts at sector 0", [](Sector& s) { setLe32(s, kSecond + 8, 0); }, false},
      {"no sectors", [](Sector& s) { setLe32(s, kSecond + 12, 0); }, false},
      {"no boot signature", [](Sector& s) { s[511] = 0; }, false},
      {"every entry empty", [](Sector& s) { s.replace(446, 64, std::string(64, '\0')); }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one change does not carry over into the next.
    Sector s = table;
    c.change(s);
    EXPECT_EQ(vc::MbrTableRule::holdsTable(reinterpret_cast<const uint8_t*>(s.data()), kDiskSectors), c.holds)
        << c.what;
  }
}

TEST(MbrTableRule, VolumeBootSectorsAndProtectiveMbrs) {
  auto holds = [](const Sector& s) {
    return vc::MbrTableRule::holdsTable(reinterpret_cast<const uint8_t*>(s.data()), kDiskSectors);
  };
  EXPECT_FALSE(holds(fat32())) << "a whole-disk FAT32 volume";
  // mkfs.fat puts a stand-in table over the whole volume, sector 0 included.
  EXPECT_FALSE(holds(fat32({"--mbr=y"}))) << "a whole-disk FAT32 volume with a stand-in table";
  // sgdisk -o writes an empty GPT. Its protective entry starts at sector 1 and so leaves sector 0
  // out, unlike the table mkfs.fat writes.
  EXPECT_TRUE(holds(firstSector([](const std::string& image) { run({"sgdisk", "-o", image}); })))
      << "a GPT disk's protective MBR";
}

// The wider question a whole-disk writer asks: a table some system could
// read, of any type or extent, but never the volumes the formatters write.
TEST(MbrTableRule, CouldHoldTableForAnyEntryInUseButNotForBareVolumes) {
  // couldHoldTable is not told the disk's size, so an entry that runs past the end cannot count
  // against a sector here as it does with holdsTable.
  auto could = [](const Sector& s) { return vc::MbrTableRule::couldHoldTable(reinterpret_cast<const uint8_t*>(s.data())); };
  // Takes argv by value because the image path is appended to it, and that path is known only once
  // firstSector has created the file.
  auto volume = [](std::vector<std::string> argv) {
    return firstSector([&](const std::string& image) {
      argv.push_back(image);
      run(argv);
    });
  };
  EXPECT_FALSE(could(fat32())) << "FAT32";
  EXPECT_FALSE(could(fat32({"--mbr=y"}))) << "FAT32 with a stand-in table over sector 0";
  EXPECT_FALSE(could(volume({"mkfs.fat", "-F", "16"}))) << "FAT16";
  EXPECT_FALSE(could(volume({"mkfs.fat", "-F", "12"}))) << "FAT12";
  EXPECT_FALSE(could(volume({"mkfs.exfat"}))) << "exFAT";
  EXPECT_FALSE(could(volume({"mkntfs", "-F", "-Q", "-q"}))) << "NTFS";

  const Sector table = twoPartitions();
  const Sector gpt = firstSector([](const std::string& image) { run({"sgdisk", "-o", image}); });
  const Sector bootSector = fat32();
  struct Case {
    const char* what;
    // Refers to table or gpt above, which must therefore outlive the cases. The loop copies it
    // before changing anything.
    const Sector& base;
    std::function<void(Sector&)> change;
    bool could;
  };
  // The zero cases clear the field in both entries, since a single entry in use is enough, as the
  // GPT case shows. Byte 446 + 48 is the boot flag of the fourth entry, which sfdisk left empty: a
  // bad flag counts even there.
  const std::vector<Case> cases = {
      {"a valid table", table, [](Sector&) {}, true},
      {"a GPT's protective MBR", gpt, [](Sector&) {}, true},
      {"a protective entry of 0xFFFFFFFF sectors", gpt, [](Sector& s) { setLe32(s, 446 + 12, 0xFFFFFFFF); }, true},
      {"a vendor's type behind an old FAT32 boot sector", table,
       [&](Sector& s) {
         // Only bytes 0 to 445 come from the FAT32 volume. The table and the signature behind them
         // stay as sfdisk wrote them.
         s.replace(0, 446, bootSector.substr(0, 446));
         s[kSecond + 4] = char(0xDE);
       },
       true},
      {"an entry past the disk behind an old FAT32 boot sector", table,
       [&](Sector& s) {
         s.replace(0, 446, bootSector.substr(0, 446));
         setLe32(s, kSecond + 12, uint32_t(kDiskSectors));
       },
       true},
      // The kernel and libblkid give up on the whole sector.
      {"one entry with a bad boot flag, the other in use", table, [](Sector& s) { s[446] = char(0x40); }, false},
      {"an empty entry with a bad boot flag", table, [](Sector& s) { s[446 + 48] = 't'; }, false},
      {"every boot flag bad", table, [](Sector& s) { s[446] = s[kSecond] = char(0x40); }, false},
      {"no boot signature", table, [](Sector& s) { s[510] = 0; }, false},
      {"types zero", table, [](Sector& s) { s[446 + 4] = s[kSecond + 4] = 0; }, false},
      {"sizes zero", table, [](Sector& s) { setLe32(s, 446 + 12, 0), setLe32(s, kSecond + 12, 0); }, false},
      {"starts zero", table, [](Sector& s) { setLe32(s, 446 + 8, 0), setLe32(s, kSecond + 8, 0); }, false},
  };
  for (const Case& c : cases) {
    Sector s = c.base;
    c.change(s);
    EXPECT_EQ(could(s), c.could) << c.what;
  }
}

}  // namespace
