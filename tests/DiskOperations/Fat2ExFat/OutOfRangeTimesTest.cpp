// Time stamps whose fields lie outside their ranges (month 0 or 13-15, day 0
// or past the month's end, hour 24-31, minute 60-63, seconds 60-62, a 10 ms
// count past 199), in the creation, modification and access stamps of files
// and folders. Linux's vfat driver counts every field as far as it says;
// exFAT readers refuse such fields or read them otherwise. After the
// conversion each stamp holds, in range, the moment the vfat driver read
// before: checked against the driver's formula written out here, and read
// back by an exFAT decoder that takes fields in range only, by exfat-fuse
// and by sleuthkit. Stamps in range go over bit for bit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "DiskOperations/LibExFAT/ExfatError.h"
#include "FatFixture.h"
#include "FuncLayer/ScopedEnv.h"
#include "helpers/SweepTools.h"
#include "support/LoopDevice.h"
#include "support/TempDir.h"

namespace {

using namespace f2e;

constexpr uint16_t date(unsigned year, unsigned month, unsigned day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr uint16_t hms(unsigned hour, unsigned minute, unsigned twoSeconds) {
  return static_cast<uint16_t>(hour << 11 | minute << 5 | twoSeconds);
}

// Centiseconds since 1970 of a FAT stamp as Linux's vfat driver reads it
// (fs/fat/misc.c, time zone offset 0): month 0 counts as 1, day 0 as 1, a
// month past 12 finds the first of January in the driver's table but still
// its year's leap day; hours, minutes and seconds add what they say.
int64_t vfatCentis(uint16_t d, uint16_t t, uint8_t count) {
  static const int64_t firstOf[16] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 0, 0, 0};
  const int64_t year = d >> 9, month = std::max(1, (d >> 5) & 0xF), day = std::max(1, d & 0x1F) - 1;
  int64_t leapDays = (year + 3) / 4;
  if (year > 120) --leapDays;  // 2100
  if ((year & 3) == 0 && year != 120 && month > 2) ++leapDays;
  const int64_t seconds = (t & 0x1F) * 2 + ((t >> 5) & 0x3F) * 60 + (t >> 11) * 3600 +
                          (year * 365 + leapDays + firstOf[month] + day + 3652) * 86400;
  return seconds * 100 + count;
}

// An exFAT stamp read by the format's rules alone, nullopt for any field out
// of its range; days counted from the civil calendar, not a month table.
std::optional<int64_t> exfatCentis(uint32_t stamp, uint8_t count) {
  const int64_t year = 1980 + (stamp >> 25), month = stamp >> 21 & 15, day = stamp >> 16 & 31;
  const int64_t hour = stamp >> 11 & 31, minute = stamp >> 5 & 63, twoSeconds = stamp & 31;
  static const int64_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > lengths[month - 1] + (month == 2 && leap) || hour > 23 ||
      minute > 59 || twoSeconds > 29 || count > 199)
    return std::nullopt;
  const int64_t y = year - (month <= 2), era = y / 400, yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t days = era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
  return ((days * 86400 + hour * 3600 + minute * 60 + twoSeconds * 2) * 100) + count;
}

// exFAT's last moment, 2107-12-31 23:59:59.99: where a stamp read past it goes.
const int64_t kLast = *exfatCentis(uint32_t{date(2107, 12, 31)} << 16 | hms(23, 59, 29), 199);

struct Case {
  const char* name;  // a short name of capitals, which mtools stores without a long name
  bool folder;
  uint16_t writeDate, writeTime;
  uint16_t createDate, createTime;  // createDate 0: never recorded
  uint8_t createCount;
  uint16_t accessDate;  // 0: never recorded
  bool inRange = false;
};

const Case kCases[] = {
    {"MONTH0", false, date(2024, 0, 15), hms(10, 0, 0), date(2024, 0, 15), hms(10, 0, 0), 55, date(2024, 0, 15)},
    {"MONTH13", false, date(2024, 13, 5), hms(8, 30, 0), date(2024, 13, 5), hms(8, 30, 0), 0, date(2024, 13, 5)},
    {"MONTH15", false, date(2023, 15, 31), hms(23, 59, 29), date(2023, 15, 1), hms(0, 0, 0), 199, date(2023, 15, 31)},
    {"DAY0", false, date(2024, 3, 0), hms(12, 0, 0), date(2023, 3, 0), hms(12, 0, 0), 120, date(2024, 3, 0)},
    {"JAN0", false, date(1980, 1, 0), hms(0, 0, 0), date(1981, 0, 0), hms(0, 0, 1), 1, date(1980, 1, 0)},
    {"FEB31", false, date(2023, 2, 31), hms(6, 0, 0), date(2100, 2, 29), hms(6, 0, 0), 10, date(2024, 2, 30)},
    {"HOUR24", false, date(2023, 12, 31), hms(24, 0, 0), date(2023, 12, 31), hms(24, 0, 0), 101, date(2023, 12, 31)},
    {"HOUR31", false, date(2024, 2, 28), hms(31, 59, 29), date(2024, 2, 28), hms(31, 0, 0), 30, date(2024, 2, 28)},
    {"MIN60", false, date(2023, 6, 30), hms(23, 60, 0), date(2023, 6, 30), hms(23, 60, 0), 0, date(2023, 6, 30)},
    {"MIN63", false, date(2023, 12, 31), hms(23, 63, 29), date(2023, 12, 31), hms(23, 63, 29), 150, date(2023, 12, 31)},
    {"SEC30", false, date(2024, 2, 29), hms(23, 59, 30), date(2024, 2, 29), hms(23, 59, 30), 99, date(2024, 2, 29)},
    {"SEC31", false, date(2023, 12, 31), hms(23, 59, 31), date(2023, 12, 31), hms(23, 59, 31), 255, date(2023, 12, 31)},
    {"ALLOUT", false, date(2022, 15, 0), hms(31, 63, 31), date(2022, 15, 0), hms(31, 63, 31), 255, date(2022, 0, 0)},
    // Read past 2107 (exFAT's end): its last moment.
    {"LAST", false, date(2107, 12, 31), hms(31, 0, 0), date(2107, 12, 31), hms(23, 63, 0), 10, date(2107, 13, 0)},
    // Never recorded: creation takes the modification time, access its date.
    {"NOCREATE", false, date(2024, 0, 0), hms(25, 0, 0), 0, 0, 0, 0},
    {"INRANGE", false, date(2021, 6, 15), hms(10, 20, 29), date(2021, 6, 14), hms(9, 8, 7), 177, date(2021, 6, 16), true},
    {"DMONTH0", true, date(2024, 0, 15), hms(10, 0, 0), date(2024, 0, 15), hms(10, 0, 0), 55, date(2024, 0, 15)},
    {"DHOUR31", true, date(2023, 12, 31), hms(31, 63, 31), date(2023, 13, 0), hms(24, 60, 30), 0, date(2024, 0, 0)},
    {"DINRANGE", true, date(2020, 2, 29), hms(23, 59, 29), date(2020, 2, 28), hms(0, 0, 0), 199, date(2020, 3, 1), true},
};

std::string shortName(const Case& c) {
  std::string name = c.name;
  name.resize(8, ' ');
  return name + (c.folder ? "   " : "BIN");
}
std::string path(const Case& c) { return std::string(c.name) + (c.folder ? "" : ".BIN"); }

// The moments each stamp must read as after the conversion.
struct Moments {
  int64_t modified, created, accessed;
};
Moments expected(const Case& c) {
  Moments m;
  m.modified = std::min(vfatCentis(c.writeDate, c.writeTime, 0), kLast);
  m.created = c.createDate ? std::min(vfatCentis(c.createDate, c.createTime, c.createCount), kLast) : m.modified;
  const int64_t day = 86400 * 100;
  m.accessed = c.accessDate ? vfatCentis(c.accessDate, 0, 0) : m.modified / day * day;
  return m;
}

std::string shown(int64_t centis) {
  const time_t seconds = static_cast<time_t>(centis / 100);
  struct tm tm {};
  gmtime_r(&seconds, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S (UTC)", &tm);
  return text;
}

TEST(OutOfRangeTimes, ReadAfterTheConversionAsLinuxReadThemOnFat) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  FatOptions opt;
  opt.bytes = 300ull << 20;  // clusters of 4 KiB, the top folder's entries in its one, and enough of them for FAT32
  opt.clusterSectors = 8;
  makeFat32(image, opt);
  const Mtools mtools(image);
  for (const Case& c : kCases) {
    if (c.folder) {
      mtools("mmd", {"::" + path(c)});
    } else {
      mtools("mcopy", {randomFile(dir.path(), "f", 100, 1), "::" + path(c)});
    }
  }
  const std::string boot = readBytes(image, 0, 512);
  const uint64_t sectorBytes = le(boot, 11, 2), clusterBytes = sectorBytes * uint8_t(boot[13]);
  const uint64_t root = (le(boot, 14, 2) + uint64_t(uint8_t(boot[16])) * le(boot, 36, 4)) * sectorBytes +
                        (le(boot, 44, 4) - 2) * clusterBytes;
  const std::string slots = readBytes(image, root, clusterBytes);
  for (const Case& c : kCases) {
    const size_t at = slots.find(shortName(c));
    ASSERT_TRUE(at != std::string::npos && at % 32 == 0) << c.name;
    // Bytes 13-19: creation count, time and date, access date; 22-25: write time and date.
    writeBytes(image, root + at + 13,
               std::string{char(c.createCount), char(c.createTime), char(c.createTime >> 8), char(c.createDate),
                           char(c.createDate >> 8), char(c.accessDate), char(c.accessDate >> 8)});
    writeBytes(image, root + at + 22,
               std::string{char(c.writeTime), char(c.writeTime >> 8), char(c.writeDate), char(c.writeDate >> 8)});
  }

  FaultyDisk write(image);
  ASSERT_EQ(convertInPlace(image, write), EXFAT_SUCCESS);
  std::string report;
  EXPECT_TRUE(fsckExfat(image, 0, &report)) << report;

  // The stored fields, by the format's own rules.
  const std::map<std::string, std::string> entries = exfatTopFileEntries(image);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(entries.count(path(c)));
    const std::string& e = entries.at(path(c));
    const uint32_t created = le(e, 8, 4), modified = le(e, 12, 4), accessed = le(e, 16, 4);
    const uint8_t createdCount = uint8_t(e[20]), modifiedCount = uint8_t(e[21]);
    const Moments want = expected(c);
    EXPECT_EQ(exfatCentis(created, createdCount), want.created);
    EXPECT_EQ(exfatCentis(modified, modifiedCount), want.modified);
    EXPECT_EQ(exfatCentis(accessed, 0), want.accessed);
    EXPECT_EQ(e.substr(22, 3), std::string(3, '\0')) << "no UTC offset: local time, as FAT kept it";
    if (c.inRange) {
      EXPECT_EQ(created, uint32_t{c.createDate} << 16 | c.createTime);
      EXPECT_EQ(createdCount, c.createCount);
      EXPECT_EQ(modified, uint32_t{c.writeDate} << 16 | c.writeTime);
      EXPECT_EQ(accessed, uint32_t{c.accessDate} << 16);
    }
  }

  // Sleuthkit, in the years it shows (before 2038), in whole seconds (it
  // adds one for a count past 100, so no case has a count of 100 exactly).
  const Seen seen = readVolume(image, 0, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(seen.files.count(path(c)));
    const Moments want = expected(c);
    const int64_t y2038 = int64_t{2145916800} * 100;
    std::string times;
    for (const int64_t moment : {want.modified, want.accessed, want.created})
      times += (times.empty() ? "" : " | ") + (moment < y2038 ? shown(moment) : std::string("-"));
    std::string got;
    std::istringstream columns(seen.files.at(path(c)).times);
    for (const int64_t moment : {want.modified, want.accessed, want.created}) {
      std::string column;
      std::getline(columns, column, '|');
      column = column.substr(column.find_first_not_of(' '));
      column = column.substr(0, column.find_last_not_of(' ') + 1);
      got += (got.empty() ? "" : " | ") + (moment < y2038 ? column : std::string("-"));
    }
    EXPECT_EQ(got, times);
  }

  // exfat-fuse shows modification and access times (whole seconds), and
  // takes no stamp with a field out of range ("bad date": 1970). It counts
  // 2100 as a leap year, so later moments are compared by the fields alone.
  if (!vcsweep::fuseAvailable()) GTEST_SKIP() << "no FUSE mount here";
  vctest::LoopDevice loop(image, 512);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device here";
  vctest::ScopedEnv utc("TZ", "UTC");  // exfat-fuse reads a stamp without UTC offset in its local time
  const std::string at = dir / "mnt";
  vcsweep::DriverMount mount({"mount.exfat-fuse", "-d", "-o", "ro", loop.path(), at}, at);
  ASSERT_TRUE(mount.mounted()) << "exfat-fuse did not mount " << loop.path();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    struct stat st {};
    ASSERT_EQ(::stat((at + "/" + path(c)).c_str(), &st), 0);
    const Moments want = expected(c);
    const int64_t march2100 = int64_t{4107542400} * 100;
    if (want.modified < march2100) EXPECT_EQ(int64_t{st.st_mtime}, want.modified / 100);
    if (want.accessed < march2100) EXPECT_EQ(int64_t{st.st_atime}, want.accessed / 100);
  }
  mount.unmount();
}

}  // namespace
