// TwkDiskVolume and TwkDiskContainer over fixtures: which size wins, names,
// writability, system volumes, and the containers of a disk.
#include <gtest/gtest.h>

#include "FuncLayer/LibDevMan/TwkDiskContainer.h"
#include "FuncLayer/LibDevMan/TwkDiskVolume.h"
#include "StorageFixture.h"

namespace {

using vctest::Array;
using vctest::Dict;
using vctest::FakeToolRunner;
using vctest::StorageFixture;
constexpr int64_t GB = StorageFixture::GB;

// Gives a test a session whose tool answers come from the fixture. Installing turns the property
// lists into XML text at once, so edits to the fixture must be made before a Reader is built;
// later ones do not reach the session.
struct Reader {
  explicit Reader(const StorageFixture& fixture) {
    fixture.install(*runner);
    session = std::make_shared<TwkToolSession>(runner);
  }
  // Default member initializers run before the constructor body, so the runner already exists when
  // the fixture is installed. The session shares it, and tests keep this pointer to count the
  // commands that were run.
  std::shared_ptr<FakeToolRunner> runner = std::make_shared<FakeToolRunner>();
  std::shared_ptr<TwkToolSession> session;
};

// One row: first the inputs, then the sizes getVolumeInfo has to report for them, in bytes.
struct SizeCase {
  const char* name;
  int64_t capacityInUse;        // -1: no key
  int64_t quota, reserve;       // role record (no record when both are -1)
  int32_t parentType;
  int64_t total, used, free, quotaSize, reservedSize, containerTotal, containerUsed;
};

TEST(DiskVolume, WhichSizeWins) {
  // The df row of disk1s1 counts 512-byte blocks: 974609375 * 512 is 499,000,000,000 bytes in
  // total and 29296875 * 512 is 15,000,000,000 bytes used. The 199 GB of container use is the
  // fixture's container size of 499 GB less its 300 GB free.
  const SizeCase cases[] = {
      {"from the information", 180 * GB, -1, -1, 1, 499 * GB, 180 * GB, 300 * GB, 0, 0, 499 * GB, 199 * GB},
      {"a partition has no container sizes", 180 * GB, -1, -1, 0, 499 * GB, 180 * GB, 300 * GB, 0, 0, 0, 0},
      {"no used bytes: df's figures", 0, -1, -1, 1, 974609375LL * 512, 29296875LL * 512, 300 * GB, 0, 0, 499 * GB, 199 * GB},
      {"no key: df's figures", -1, -1, -1, 1, 974609375LL * 512, 29296875LL * 512, 300 * GB, 0, 0, 499 * GB, 199 * GB},
      {"reserve only: used from the role", 180 * GB, 0, GB, 1, 499 * GB, 29296875LL * 512, 300 * GB, 0, GB, 499 * GB, 199 * GB},
      {"quota: total from the role", 180 * GB, 5 * GB, 0, 1, 5 * GB, 29296875LL * 512, 300 * GB, 5 * GB, 0, 499 * GB, 199 * GB},
      {"no quota, no reserve: the information stands", 180 * GB, 0, 0, 1, 499 * GB, 180 * GB, 300 * GB, 0, 0, 499 * GB, 199 * GB},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each row, because the row edits the answer for disk1s1 and must not
    // leave that edit to the next one.
    StorageFixture fixture;  // disk1s1 is at "/", which df lists
    vc::PlistDict& info = fixture.info("disk1s1").mutableDict();
    // A missing key and a zero are separate rows, yet both must lead to df's figures.
    if (c.capacityInUse < 0) info.erase("CapacityInUse");
    else info["CapacityInUse"] = c.capacityInUse;
    Reader reader(fixture);
    TwkDiskVolume volumes(reader.session);
    // A quota of -1 means no role table is set at all. That differs from the last row, where a
    // record exists with quota and reserve both 0 and the 180 GB of the information must still
    // stand.
    if (c.quota >= 0) {
      TwkRoleTable roles;
      TwkVolumeRoleInfo role;
      role.volumeRoles = "System";
      role.capacityQuota = c.quota;
      role.capacityReserve = c.reserve;
      role.isQuota = c.quota > 0 || c.reserve > 0;
      // 15,000,000,000 bytes, unlike the 180 GB in the information, so usedSize shows whether the
      // role record was taken.
      role.capacityInUse = 29296875LL * 512;
      roles["disk1s1"] = role;
      volumes.setApfsRoleDict(std::make_shared<const TwkRoleTable>(roles));
    }
    const auto v = volumes.getVolumeInfo("disk1s1", "disk1", c.parentType);
    // A failed ASSERT returns from the whole test, so the remaining rows are not run; it also
    // guards the dereferences below.
    ASSERT_TRUE(v);
    EXPECT_EQ(v->totalSize, c.total);
    EXPECT_EQ(v->usedSize, c.used);
    EXPECT_EQ(v->freeSize, c.free);
    EXPECT_EQ(v->quotaSize, c.quotaSize);
    EXPECT_EQ(v->reservedSize, c.reservedSize);
    EXPECT_EQ(v->containerTotalSize, c.containerTotal);
    EXPECT_EQ(v->containerUsedSize, c.containerUsed);
    // The parent type is handed in by the caller and comes back unchanged. With 0 the container
    // sizes stay 0, even though the answer for disk1s1 carries the container keys.
    EXPECT_EQ(v->parentType, c.parentType);
    EXPECT_EQ(v->isQuota, c.quota > 0 || c.reserve > 0);
  }
}

// The fixture is altered first, one oddity per volume, and then each volume is read and compared.
// disk9s1 and disk8s1 cover two different failures: an answer that holds an error, and a command
// that prints nothing.
TEST(DiskVolume, IdentityNamesWritabilityAndSystemVolumes) {
  StorageFixture fixture;
  fixture.info("disk2s1").mutableDict().erase("VolumeUUID");  // FAT without UUID: "UnKnown"
  fixture.info("disk2s2").mutableDict().erase("VolumeUUID");  // NTFS keeps its name
  fixture.info("disk2s2").set("Writable", false);
  fixture.info("disk0s1").mutableDict().erase("Writable");
  // Has a UUID but no file system name, so the missing-UUID rule does not apply and the name must
  // come out as "Other".
  fixture.infos["disk2s3"] = Dict({{"DeviceIdentifier", "disk2s3"}, {"Content", "Microsoft Reserved"}, {"VolumeUUID", "U"}});
  fixture.infos["disk9s1"] = Dict({{"Error", true}, {"ErrorMessage", "Could not find disk: disk9s1"}});
  Reader reader(fixture);
  TwkDiskVolume volumes(reader.session);

  const auto fat = volumes.getVolumeInfo("disk2s1", "disk2", 0);
  ASSERT_TRUE(fat);
  EXPECT_EQ(fat->filesystemName, "UnKnown");
  EXPECT_EQ(fat->mountPoint, "/Volumes/WINDATA");
  EXPECT_EQ(fat->iMountState, TwkVolumeEntry::kMounted);
  EXPECT_TRUE(fat->IsWriteAble);
  EXPECT_FALSE(fat->bInternal);
  EXPECT_EQ(fat->parentIdentifier, "disk2");
  EXPECT_FALSE(fat->diskUuid.has_value());  // absent, not empty
  EXPECT_EQ(fat->blockSize, 32768);
  // The parent passed in is deliberately wrong: the ParentWholeDisk of the answer, disk2, has to
  // win over it.
  const auto ntfs = volumes.getVolumeInfo("disk2s2", "ignored", 0);
  ASSERT_TRUE(ntfs);
  EXPECT_EQ(ntfs->filesystemName, "Windows NT File System (NTFS)");
  EXPECT_FALSE(ntfs->IsWriteAble);  // "Writable" false is read-only
  EXPECT_EQ(ntfs->parentIdentifier, "disk2");
  const auto efi = volumes.getVolumeInfo("disk0s1", "disk0", 0);
  ASSERT_TRUE(efi);
  // The "Writable" key was erased for this volume, and a missing key counts as read-only.
  EXPECT_FALSE(efi->IsWriteAble);
  EXPECT_EQ(efi->iMountState, TwkVolumeEntry::kNotMounted);
  EXPECT_EQ(efi->usedSize, 0);  // not mounted, so df does not list it
  EXPECT_EQ(efi->partionOffset, 20480);
  EXPECT_EQ(volumes.getVolumeInfo("disk2s3", "disk2", 0)->filesystemName, "Other");

  EXPECT_TRUE(volumes.getVolumeInfo("disk1s1", "disk1", 1)->IsOsInside);
  EXPECT_FALSE(volumes.getVolumeInfo("disk1s2", "disk1", 1)->IsOsInside);  // the data volume of the group
  EXPECT_FALSE(volumes.getVolumeInfo("disk9s1", "disk9", 0));  // an "Error" answer names no volume
  EXPECT_FALSE(volumes.getVolumeInfo("disk8s1", "disk8", 0));  // no answer at all

  // 499 GB container size less 300 GB free gives 199 GB. disk2s1 has no container keys, and no
  // identifier at all also gives 0.
  EXPECT_EQ(volumes.getContainerUsedSize(std::string("disk1s2")), 199 * GB);
  EXPECT_EQ(volumes.getContainerUsedSize(std::string("disk2s1")), 0);
  EXPECT_EQ(volumes.getContainerUsedSize(std::nullopt), 0);
}

// Compares command counts inside and outside a Pass. The cached map holds disk2s1 alone, with a
// volume name that the tool answer does not have, so the result shows where it was read from.
TEST(DiskVolume, CachedInformationIsUsedAndEachPassReadsDfAndTheGroupsOnce) {
  StorageFixture fixture;
  Reader reader(fixture);
  TwkDiskVolume volumes(reader.session);
  auto cached = std::make_shared<TwkInfoMap>();
  (*cached)["disk2s1"] = fixture.info("disk2s1");
  (*cached)["disk2s1"].set("VolumeName", "FROM CACHE");
  volumes.setAllDiskDict(cached);
  {
    // The pass lasts until the end of this block, and the three lookups within it share one
    // reading of df and of the volume groups.
    TwkToolSession::Pass pass(*reader.session);
    EXPECT_EQ(volumes.getVolumeInfo("disk2s1", "disk2", 0)->volumeName, "FROM CACHE");
    volumes.getVolumeInfo("disk0s1", "disk0", 0);
    volumes.getVolumeInfo("disk1s1", "disk1", 1);
  }
  // The runner records every command, answered or not, so a count of 0 proves that none was
  // issued.
  EXPECT_EQ(reader.runner->count("diskutil info -plist disk2s1"), 0u);
  EXPECT_EQ(reader.runner->count("df -l"), 1u);
  EXPECT_EQ(reader.runner->count("diskutil apfs listVolumeGroups -plist"), 1u);
  volumes.getVolumeInfo("disk0s1", "disk0", 0);  // a new pass reads afresh
  EXPECT_EQ(reader.runner->count("df -l"), 2u);
}

TEST(DiskContainer, ContainersOfGuidDisksAndVolumesOfAContainer) {
  StorageFixture fixture;
  // A second container whose two stores are partitions of disk2, and an MBR
  // disk with an APFS partition.
  vc::PlistArray& entries = fixture.listing.mutableDict()["AllDisksAndPartitions"].mutableArray();
  // Index 2 is disk2, by the order in which the fixture lists its disks.
  entries[2].mutableDict()["Partitions"].append(Dict({{"DeviceIdentifier", "disk2s3"}, {"Content", "Apple_APFS"}}));
  entries.push_back(Dict({{"DeviceIdentifier", "disk4"},
                          {"APFSPhysicalStores", Array({Dict({{"DeviceIdentifier", "disk2s2"}}), Dict({{"DeviceIdentifier", "disk2s3"}})})},
                          {"APFSVolumes", Array({})},
                          {"TotalSize", 7},
                          {"VolumeName", "Two Stores"}}));
  entries.push_back(Dict({{"DeviceIdentifier", "disk5"},
                          {"Content", "FDisk_partition_scheme"},
                          {"Partitions", Array({Dict({{"DeviceIdentifier", "disk5s1"}, {"Content", "Apple_APFS"}})})}}));
  // This container sits on the MBR disk, so the empty result for disk5 below comes from the
  // partition scheme and not from a lack of containers.
  entries.push_back(Dict({{"DeviceIdentifier", "disk6"},
                          {"APFSPhysicalStores", Array({Dict({{"DeviceIdentifier", "disk5s1"}})})},
                          {"APFSVolumes", Array({})}}));
  Reader reader(fixture);
  TwkDiskContainer containers(reader.session);

  EXPECT_FALSE(containers.getVolumsInContainer("disk1"));  // no listing held: never fetched here
  EXPECT_EQ(reader.runner->count("diskutil list -plist"), 0u);

  const auto onDisk0 = containers.getDiskContainerList("disk0");
  ASSERT_TRUE(onDisk0);
  ASSERT_EQ(onDisk0->size(), 1u);
  const TwkContainerEntry& c = *onDisk0->front();
  EXPECT_EQ(c.diskIdentifier, "disk1");
  // The listing entry of disk1 has neither a VolumeName nor a TotalSize, hence this default name
  // and the size of 0 below. disk4 has both keys.
  EXPECT_EQ(c.containerName, "AppleAPFSMedia");
  EXPECT_EQ(c.parentIdentifier, "disk0");
  EXPECT_EQ(c.totalSize, 0);
  EXPECT_EQ(c.volumeList, (std::vector<std::string>{"disk1s1", "disk1s2"}));
  EXPECT_EQ(reader.runner->count("diskutil list -plist"), 1u);  // fetched and held

  const auto onDisk2 = containers.getDiskContainerList("disk2");
  // disk4 is found through disk2s2 and again through disk2s3, so both elements describe the same
  // container.
  ASSERT_EQ(onDisk2->size(), 2u);  // once per store
  EXPECT_EQ((*onDisk2)[0]->containerName, "Two Stores");
  EXPECT_EQ((*onDisk2)[1]->totalSize, 7);
  EXPECT_TRUE(containers.getDiskContainerList("disk5")->empty());  // not GUID
  EXPECT_EQ(reader.runner->count("diskutil list -plist"), 1u);

  // Succeeds now because getDiskContainerList has left a listing held; the same call at the top of
  // the test had none.
  const auto volumes = containers.getVolumsInContainer("disk1");
  ASSERT_TRUE(volumes);
  ASSERT_EQ(volumes->size(), 2u);
  EXPECT_EQ((*volumes)[1]->diskIdentifier, "disk1s2");
  EXPECT_EQ((*volumes)[1]->parentType, 1);
  EXPECT_EQ((*volumes)[1]->containerUsedSize, 199 * GB);

  // Replaces the held listing with one that has no disks, so disk1 can no longer be found and
  // there is no value, rather than an empty list.
  containers.setAllDiskDict(Dict({{"AllDisksAndPartitions", Array({})}}));
  EXPECT_FALSE(containers.getVolumsInContainer("disk1"));
}

}  // namespace
