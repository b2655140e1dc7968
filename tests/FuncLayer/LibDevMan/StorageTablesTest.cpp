// The file systems offered, the medium type, the APFS role table and the df
// listing, over property-list and text fixtures.
#include <gtest/gtest.h>

#include "FuncLayer/LibDevMan/TwkApfsRoleTable.h"
#include "FuncLayer/LibDevMan/TwkDfParser.h"
#include "FuncLayer/LibDevMan/TwkFileSystemTable.h"
#include "FuncLayer/LibDevMan/TwkMediumType.h"
#include "FuncLayer/LibDevMan/TwkSystemDisk.h"
#include "Platform/SystemLog.h"
#include "StorageFixture.h"

namespace {

using vctest::Array;
using vctest::Dict;

// Writes "(absent)" for a record without a visible name, so that a missing name shows up in the
// compared list instead of reading an empty optional.
std::vector<std::string> names(const TwkFileSystemTable::List& list) {
  std::vector<std::string> out;
  for (const auto& fs : list) out.push_back(fs->fsUserVisibleName.value_or("(absent)"));
  return out;
}

// Of the eight records two survive. The FAT32 and FAT16 personalities are dropped, yet the plain
// "MS-DOS" one from the same bundle stays, so the bundle name alone does not decide. The NTFS
// record lacks the path key and the UDF record has an empty path; both count as having none.
TEST(FileSystemTable, OtherFileSystemsLeaveOutApfsHfsFatAndThoseWithoutBundlePath) {
  const vc::PlistValue list = Array({
      Dict({{"BundlePath", "/fs/apfs.fs"}, {"Bundle", "apfs"}, {"Personality", "APFS"}, {"UserVisibleName", "APFS"}}),
      Dict({{"BundlePath", "/fs/hfs.fs"}, {"Bundle", "hfs"}, {"Personality", "HFS+"}, {"UserVisibleName", "Mac OS Extended"}}),
      Dict({{"BundlePath", "/fs/msdos.fs"}, {"Bundle", "msdos"}, {"Personality", "MS-DOS FAT32"}, {"UserVisibleName", "FAT32"}}),
      Dict({{"BundlePath", "/fs/msdos.fs"}, {"Bundle", "msdos"}, {"Personality", "MS-DOS FAT16"}, {"UserVisibleName", "FAT16"}}),
      Dict({{"Bundle", "ntfs"}, {"Personality", "NTFS"}, {"UserVisibleName", "No bundle path"}}),
      Dict({{"BundlePath", ""}, {"Bundle", "udf"}, {"Personality", "UDF"}, {"UserVisibleName", "Empty bundle path"}}),
      Dict({{"BundlePath", "/fs/msdos.fs"}, {"Bundle", "msdos"}, {"Personality", "MS-DOS"}, {"UserVisibleName", "MS-DOS (FAT)"}}),
      Dict({{"BundlePath", "/fs/exfat.fs"}, {"Bundle", "exfat"}, {"Personality", "ExFAT"}, {"UserVisibleName", "ExFAT"}}),
  });
  const auto others = TwkFileSystemTable::parseAllFsInfo(list);
  ASSERT_TRUE(others);
  EXPECT_EQ(names(*others), (std::vector<std::string>{"MS-DOS (FAT)", "ExFAT"}));
  EXPECT_EQ(others->back()->fsPersonality, "ExFAT");
  EXPECT_FALSE(others->back()->isEncrypted);
  // No listing gives no result rather than an empty list, so a caller can tell the two apart.
  EXPECT_FALSE(TwkFileSystemTable::parseAllFsInfo(std::nullopt));
}

TEST(FileSystemTable, GuidDisksAddApfsAndEveryDiskSharesTheOtherFileSystems) {
  const auto others = TwkFileSystemTable::parseAllFsInfo(
      Array({Dict({{"BundlePath", "/fs/exfat.fs"}, {"Bundle", "exfat"}, {"Personality", "ExFAT"}, {"UserVisibleName", "ExFAT"}})}));
  const std::vector<std::string> hfs = {"Mac OS Extended", "Mac OS Extended (Case-sensitive)",
                                        "Mac OS Extended (Case-sensitive, Journaled)", "Mac OS Extended (Journaled)"};
  // The order is part of the check: four APFS entries, then the four Mac OS Extended ones, then
  // whatever the listing added.
  std::vector<std::string> guid = {"APFS", "APFS (Encrypted)", "APFS (Case-sensitive)", "APFS (Case-sensitive, Encrypted)"};
  guid.insert(guid.end(), hfs.begin(), hfs.end());
  guid.push_back("ExFAT");
  std::vector<std::string> other = hfs;
  other.push_back("ExFAT");

  // Two spellings of the scheme give the same offer, so its letter case does not matter.
  for (const char* scheme : {"GUID_partition_scheme", "guid_partition_scheme"}) {
    EXPECT_EQ(names(TwkFileSystemTable::getSupportFsInfo(std::string(scheme), others)), guid) << scheme;
  }
  // An empty or absent scheme is treated like a known scheme other than GUID: the offer leaves out
  // APFS but keeps the rest.
  for (const std::optional<std::string>& scheme : {std::optional<std::string>("FDisk_partition_scheme"),
                                                   std::optional<std::string>("Apple_partition_scheme"),
                                                   std::optional<std::string>(""), std::optional<std::string>()}) {
    EXPECT_EQ(names(TwkFileSystemTable::getSupportFsInfo(scheme, others)), other) << scheme.value_or("(absent)");
  }
  // Positions follow the order built above: 0 to 3 are APFS, 4 to 7 Mac OS Extended and 8 is
  // ExFAT. Index 6 is therefore the case-sensitive, journaled entry, and index 3 the
  // case-sensitive, encrypted APFS one.
  const auto guidOffer = TwkFileSystemTable::getSupportFsInfo(std::string("GUID_partition_scheme"), others);
  EXPECT_EQ(guidOffer[1]->fsPersonality, "APFS");
  EXPECT_TRUE(guidOffer[1]->isEncrypted);
  EXPECT_EQ(guidOffer[3]->fsPersonality, "APFSX");
  EXPECT_EQ(guidOffer[6]->fsPersonality, "JHFSX");
  EXPECT_EQ(guidOffer.back(), others->front());  // the same record on every disk
  // The Mac OS Extended entries do not come from the listing, so they are offered even when there
  // is none.
  EXPECT_EQ(names(TwkFileSystemTable::getSupportFsInfo(std::nullopt, std::nullopt)), hfs);
}

TEST(MediumType, FirstItemOfTheDriveThatCarriesATypeDecides) {
  // Builds one report item; a null medium leaves the "medium_type" key out altogether, which is
  // the case of a drive listed without a type.
  auto item = [](const char* drive, const char* medium) {
    vc::PlistValue d = Dict({{"device_name", drive}});
    if (medium) d.set("medium_type", medium);
    return Dict({{"physical_drive", d}});
  };
  // "Drive" occurs three times over two groups. The first has no type and is passed over, the
  // second says "rotational" and decides, and the third, "ssd", comes too late. The item without a
  // "physical_drive" must not stop the search.
  const vc::PlistValue report =
      Array({Dict({{"_items", Array({item("Other", "ssd"), item("Drive", nullptr), Dict({{"_name", "no drive"}})})}}),
             Dict({{"_items", Array({item("Drive", "rotational"), item("Drive", "ssd")})}})});
  EXPECT_EQ(TwkMediumType::From(report, std::string("Drive")), "rotational");
  EXPECT_EQ(TwkMediumType::From(report, std::string("Other")), "ssd");
  EXPECT_EQ(TwkMediumType::From(report, std::string("drive")), "hdd");  // exact name only
  // A missing drive name, a missing report and a report of the wrong shape end in the same "hdd"
  // fallback as an unknown drive, so a caller always gets a text here.
  EXPECT_EQ(TwkMediumType::From(report, std::nullopt), "hdd");
  EXPECT_EQ(TwkMediumType::From(std::nullopt, std::string("Drive")), "hdd");
  EXPECT_EQ(TwkMediumType::From(Dict({{"_items", "not a list"}}), std::string("Drive")), "hdd");
}

TEST(ApfsRoleTable, QuotaOrReserveMakesAQuotaVolumeWhoseUsedBytesComeFromDf) {
  // The flags come in two forms, FileVault as a boolean and Locked as the integer 1, and both must
  // read as true. Every volume reports 7000 bytes in use, a figure that the df rows below do not
  // contain.
  auto volume = [](const char* id, int64_t quota, int64_t reserve, vc::PlistValue roles) {
    return Dict({{"DeviceIdentifier", id}, {"Name", id}, {"Roles", roles}, {"FileVault", true}, {"Locked", 1},
                 {"CapacityQuota", quota}, {"CapacityReserve", reserve}, {"CapacityInUse", 7000}});
  };
  // Five volume records lead to three entries: "disk1s1" stands in both containers and is stored
  // once, and the record without an identifier has no key to be stored under.
  const vc::PlistValue apfs = Dict(
      {{"Containers",
        Array({Dict({{"Volumes", Array({volume("disk1s1", 0, 0, Array({"System"})), volume("disk1s2", 0, 1000, Array({"Data", "User"})),
                                        volume("disk1s3", 5000, 0, Array({})), Dict({{"Name", "no identifier"}})})}}),
               Dict({{"Volumes", Array({volume("disk1s1", 0, 0, Array({"Replaced"}))})}})})}});
  // Each row gives a size of 9000, 4000 used and 5000 available. As these differ from the 7000
  // above, each checked number shows which source it came from. "disk1s3" is left out on purpose
  // to reach the case without a row.
  TwkDfTable df;
  for (const char* id : {"disk1s1", "disk1s2"}) df[id] = TwkDfResultEntry{id, 9000, 4000, 5000, "/x"};

  const TwkRoleTable roles = TwkApfsRoleTable::Parse(apfs, df);
  ASSERT_EQ(roles.size(), 3u);
  const TwkVolumeRoleInfo& system = roles.at("disk1s1");
  EXPECT_EQ(system.volumeRoles, "Replaced");  // a later record replaces an earlier one
  EXPECT_FALSE(system.isQuota);
  EXPECT_EQ(system.capacityInUse, 7000);  // the disk tool's figure stands
  // The total is taken from df for a volume without quota too; only the used bytes depend on
  // isQuota.
  EXPECT_EQ(system.capacityTotal, 9000);
  const TwkVolumeRoleInfo& data = roles.at("disk1s2");
  // A reserve of 1000 with a quota of 0 is enough to set isQuota; "disk1s3" below reaches it the
  // other way, with a quota of 5000 and no reserve.
  EXPECT_TRUE(data.isQuota);
  EXPECT_EQ(data.volumeRoles, "Data");  // the first of two
  EXPECT_EQ(data.capacityInUse, 4000);  // df's used bytes
  EXPECT_TRUE(data.isEncrpted);
  EXPECT_TRUE(data.isLocked);
  const TwkVolumeRoleInfo& quota = roles.at("disk1s3");
  EXPECT_TRUE(quota.isQuota);
  EXPECT_EQ(quota.capacityInUse, 7000);  // df does not list it
  EXPECT_EQ(quota.capacityTotal, 0);
  EXPECT_EQ(quota.volumeRoles, "");  // no role: the initial empty text
  // The df rows alone create no entries; they only complete volumes that the APFS listing names.
  EXPECT_TRUE(TwkApfsRoleTable::Parse(std::nullopt, df).empty());
}

TEST(DfParser, RowsBySizeInBytesWithMountPointsThatHoldBlanks) {
  // A row needs nine pieces, the last being the mount point. Blanks around the mount point go,
  // while the two inside "Photos  2024" stay, so the rest of the line cannot simply be split and
  // joined again. The empty line is skipped, and "disk3s1" is accepted without the "/dev/" prefix.
  const std::string out =
      "Filesystem     512-blocks      Used Available Capacity iused      ifree %iused  Mounted on\n"
      "/dev/disk1s1        638896    286720    153520      66%    8961      19190    32%   /\n"
      "\n"
      "/dev/disk2s3         89648        32     89616       1%       1          0   100%   /Volumes/Photos  2024 \n"
      "/dev/disk2s4 1 2 3 4% 5 6 7%\n"
      "disk3s1 x12 -3 99999999999999999999 1% 1 0 100% /Volumes/odd\n"
      "/dev/disk1s1        100    50     50      50%    1      1    50%   /again";
  const TwkDfTable table = TwkDfParser::Parse(out);
  ASSERT_EQ(table.size(), 3u);
  const TwkDfResultEntry& photos = table.at("disk2s3");
  // The figures are counts of 512-byte blocks: 89648 blocks become 45899776 bytes.
  EXPECT_EQ(photos.capacitySize, 89648 * 512);
  EXPECT_EQ(photos.usedSize, 32 * 512);
  EXPECT_EQ(photos.availableSize, 89616 * 512);
  EXPECT_EQ(photos.mountPoint, "/Volumes/Photos  2024");
  EXPECT_EQ(table.at("disk1s1").capacitySize, 100 * 512);  // the later row wins
  EXPECT_EQ(table.at("disk1s1").mountPoint, "/again");
  const TwkDfResultEntry& odd = table.at("disk3s1");
  // Unreadable numbers do not drop the row: "x12" becomes 0, and a negative count is kept and
  // scaled. The twenty-digit count does not fit in 64 bits and ends at INT64_MAX, so scaling it by
  // 512 must not wrap around.
  EXPECT_EQ(odd.capacitySize, 0);
  EXPECT_EQ(odd.usedSize, -3 * 512);
  EXPECT_EQ(odd.availableSize, INT64_MAX);
  EXPECT_EQ(table.count("disk2s4"), 0u);  // eight pieces

  // The title line also splits into nine or more pieces, so the piece count alone would not keep
  // it out of the table.
  EXPECT_TRUE(TwkDfParser::Parse("Filesystem 512-blocks Used Available Capacity iused ifree %iused Mounted on\n").empty());
  EXPECT_TRUE(TwkDfParser::Parse("").empty());
  // The row is complete apart from the byte 0xff in its mount point; that one byte empties the
  // whole result.
  EXPECT_TRUE(TwkDfParser::Parse("title\n/dev/disk1s1 1 2 3 4% 5 6 7% /Volumes/\xff\n").empty());  // not UTF-8
}

TEST(DfParser, DeleteSuffixRemovesALeadingPrefixOnly) {
  EXPECT_EQ(TwkDfParser::deleteSuffix("/dev/disk2s1", "/dev/"), "disk2s1");
  EXPECT_EQ(TwkDfParser::deleteSuffix("disk2s1", "/dev/"), "disk2s1");
  // A match further inside the text does not count, so the text comes back whole.
  EXPECT_EQ(TwkDfParser::deleteSuffix("x/dev/disk2s1", "/dev/"), "x/dev/disk2s1");
}

}  // namespace

namespace {

// One TwkSystemDisk serves the whole test while the runner's answers change beneath it. Each new
// answer shows in the next call, so results must not be cached between calls.
TEST(SystemDisk, SystemVolumesOfTheGroupsAndTheBootVolume) {
  auto runner = std::make_shared<vctest::FakeToolRunner>();
  TwkSystemDisk systems(runner);
  EXPECT_FALSE(systems.getAllSystemDiskList());  // no listing
  runner->answer("diskutil apfs listVolumeGroups -plist", Dict({{"Other", 1}}));
  ASSERT_TRUE(systems.getAllSystemDiskList());
  EXPECT_TRUE(systems.getAllSystemDiskList()->empty());  // no "Containers": empty, not nothing
  vctest::StorageFixture fixture;
  runner->answer("diskutil apfs listVolumeGroups -plist", fixture.volumeGroups);
  const auto found = systems.getAllSystemDiskList();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->front().diskIdentifier, "disk1s1");
  EXPECT_EQ(found->front().diskUuid, "U1");

  runner->programs["sh -c bless --info --getBoot"] = {0, "/dev/disk1s1\n"};
  EXPECT_EQ(systems.getActiveSystemDiskIdentifier(), "disk1s1\n");  // only the prefix goes
  // An answer without the "/dev/" prefix is passed on as it is and does not count as a failure.
  runner->programs["sh -c bless --info --getBoot"] = {0, "disk5"};
  EXPECT_EQ(systems.getActiveSystemDiskIdentifier(), "disk5");
  vc::SystemLog::Capture console;
  // With status 3 the text is not taken for an identifier: the call returns nothing and the text
  // goes to the log instead.
  runner->programs["sh -c bless --info --getBoot"] = {3, "no boot volume"};
  EXPECT_FALSE(systems.getActiveSystemDiskIdentifier());
  EXPECT_TRUE(console.contains("ErrorInfo: no boot volume"));
}

}  // namespace
