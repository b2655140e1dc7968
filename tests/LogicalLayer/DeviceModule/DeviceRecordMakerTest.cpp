/*
 * Turns scripted disks into a device tree and checks the flat interface records made from it.
 * Records runs the whole path: DeviceScanner builds the tree, then DeviceRecordMaker walks its
 * disk manager, both using the same BitLocker detector. The scan also adjusts sizes and mount data
 * in the entries it is given, so expected values reflect both steps. The tests cover which volumes
 * are shown, how names and sizes are derived, and the order of the result.
 */
#include "LogicalLayer/DeviceModule/DeviceRecordMaker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FakeServices.h"
#include "LogicalLayer/DeviceModule/DeviceScanner.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "ModelRecords.h"

using namespace vctest;

namespace {

// A null detector or service is replaced by one that knows nothing. The tree lives only during the
// call; the records are returned by value and outlive it.
std::vector<UIDiskEntry> Records(const DiskList& disks, std::shared_ptr<BitLockerDetector> bitLocker = nullptr,
                                 FakeNfsService* nfs = nullptr) {
  if (!bitLocker) bitLocker = BitLockerDetector::None();
  FakeNfsService none;
  UiFunc rules(bitLocker);
  auto tree = DeviceScanner(rules, nfs ? *nfs : none).GetAllDevByUtil(disks).tree;
  return DeviceRecordMaker(*bitLocker).GetAllDiskInfoByMgr(tree->_pDiskManager);
}

// The pointer leads into disk.pArrVolume, so it is good only while that disk lives and its list is
// unchanged. It is null when the volume is not shown.
const UIVolumeEntry* Find(const UIDiskEntry& disk, const std::string& id) {
  auto it = std::find_if(disk.pArrVolume.begin(), disk.pArrVolume.end(),
                         [&](const UIVolumeEntry& v) { return v.diskIdentifier == id; });
  return it == disk.pArrVolume.end() ? nullptr : &*it;
}

// Keeps the record order, so comparing the result checks sorting as well as which volumes are
// shown.
std::vector<std::string> Ids(const UIDiskEntry& disk) {
  std::vector<std::string> ids;
  for (const UIVolumeEntry& v : disk.pArrVolume) ids.push_back(v.diskIdentifier.value_or("?"));
  return ids;
}

}  // namespace

TEST(DeviceRecords, RunningSystemShowsOnlyItsSystemAndDataVolumes) {
  auto records = Records(DiskList{Disk(
      "disk0", {Partition("disk0s1", "MS-DOS (FAT32)"),
                Container("disk1", {ApfsVolume("disk1s1", "System", "/", "Macintosh HD"),
                                    ApfsVolume("disk1s2", "Data", "/System/Volumes/Data", "Macintosh HD - Data"),
                                    ApfsVolume("disk1s3", "Preboot"), ApfsVolume("disk1s4", "Recovery"),
                                    ApfsVolume("disk1s5", "VM"), ApfsVolume("disk1s6", "", "/")})})});
  ASSERT_EQ(records.size(), 1u);
  const UIDiskEntry& disk = records[0];
  EXPECT_TRUE(disk.isRunningSystem);
  // On the running system the role decides, not the mount point: disk1s6 is mounted at "/" but has
  // no role and is left out, as are Preboot, Recovery and VM. The ordinary partition disk0s1
  // stays.
  EXPECT_EQ(Ids(disk), (std::vector<std::string>{"disk0s1", "disk1s1", "disk1s2"}));
  EXPECT_TRUE(Find(disk, "disk1s1")->isOsPartition);
  EXPECT_TRUE(Find(disk, "disk1s2")->isOsPartition);
  EXPECT_FALSE(Find(disk, "disk0s1")->isOsPartition);
  EXPECT_EQ(Find(disk, "disk1s1")->role, "System");
  EXPECT_FALSE(Find(disk, "disk0s1")->role.has_value());
  ASSERT_EQ(disk.pArrContainer.size(), 1u);
  // The container name joins the names of the shown volumes with a comma; hidden ones add nothing.
  EXPECT_EQ(disk.pArrContainer[0].name, "Macintosh HD,Macintosh HD - Data");
  EXPECT_EQ(disk.pArrContainer[0].u32Index, 2u);
  EXPECT_EQ(disk.pArrContainer[0].size, 50 * kGB);
  EXPECT_EQ(disk.type, 2);
  EXPECT_EQ(Find(disk, "disk1s1")->type, 0);
}

TEST(DeviceRecords, OtherDisksShowRoleVolumesAndHideEfiSystemPartitions) {
  auto efi = Partition("disk2s1", "MS-DOS (FAT32)", "", "EFI");
  // Content, not name, hides an EFI partition. disk2s2 below has the same name and file system but
  // other content, so it is shown.
  efi->content = "EFI";
  auto fatNamedEfi = Partition("disk2s2", "MS-DOS (FAT32)", "/Volumes/EFI", "EFI");
  fatNamedEfi->content = "Microsoft Basic Data";
  // A file system called "Other" is enough to keep a partition out of the records.
  auto reserved = Partition("disk2s3", "Other");
  auto records = Records(DiskList{
      Disk("disk2", {efi, fatNamedEfi, reserved,
                     Container("disk5", {ApfsVolume("disk5s1", "Backup", "", "TM"), ApfsVolume("disk5s2", "", "/Volumes/Plain", "Plain")})},
           true),
      Disk("disk3", {Container("disk6", {ApfsVolume("disk6s1", "Preboot")})}, true)});
  ASSERT_EQ(records.size(), 2u);
  // Away from the running system, a volume with the Backup role and one without a role are both
  // shown.
  EXPECT_EQ(Ids(records[0]), (std::vector<std::string>{"disk2s2", "disk5s1", "disk5s2"}));
  EXPECT_FALSE(Find(records[0], "disk5s1")->isOsPartition);
  const std::string name = records[0].pArrContainer[0].name.value_or("");
  // Both orders are accepted: the check fixes which names are joined, not their sequence.
  EXPECT_TRUE(name == "TM,Plain" || name == "Plain,TM") << name;
  EXPECT_TRUE(Find(records[0], "disk2s2")->isExternal);
}

TEST(DeviceRecords, ContainerWithoutShownVolumesIsNamedByItsIdentifier) {
  auto other = ApfsVolume("disk1s1", "");
  // Hides the only volume, which leaves no name to join, so the container falls back to its
  // identifier.
  other->filesystemName = "Other";
  auto records = Records(DiskList{Disk("disk0", {Container("disk1", {other})})});
  ASSERT_EQ(records[0].pArrContainer.size(), 1u);
  EXPECT_EQ(records[0].pArrContainer[0].name, "disk1");
  EXPECT_TRUE(records[0].pArrVolume.empty());
}

TEST(DeviceRecords, DiskAndVolumeFields) {
  auto unnamed = Partition("disk3s1", "MS-DOS (FAT32)", "/Volumes/STICK");
  unnamed->volumeName = "";
  auto records = Records(DiskList{Disk("disk3", {unnamed}, true, "FDisk_partition_scheme")});
  const UIDiskEntry& disk = records[0];
  EXPECT_EQ(disk.partionMap, "Master Boot Record");
  EXPECT_EQ(disk.pArrFunc, (std::vector<int32_t>{2, 8, 10, 5}));
  ASSERT_TRUE(disk._allFileSystems.has_value());
  EXPECT_EQ(disk._allFileSystems->size(), 5u);
  EXPECT_EQ(disk.usedSize, 1 * kGB);
  const UIVolumeEntry& v = disk.pArrVolume.at(0);
  // An empty volume name is replaced by the identifier.
  EXPECT_EQ(v.volumeName, "disk3s1");
  EXPECT_EQ(v.mountStatus, UIVolumeEntry::kMounted);
  EXPECT_EQ(v.pArrFunc, (std::vector<int32_t>{9}));
  EXPECT_EQ(v.parentIdentifer, "disk3");
  EXPECT_EQ(v.parentType, "ssd");
  EXPECT_EQ(v.parentDiskSize, 100 * kGB);
  // A partition outside a container repeats its own sizes in the container fields, so these fields
  // are filled for both kinds of volume.
  EXPECT_EQ(v.totalContainerSize, v.totalSize);
  EXPECT_EQ(v.usedContainerSize, v.usedSize);

  // Only the scheme name tested above becomes a readable one here; the GUID scheme passes through
  // unchanged and an absent value stays absent.
  EXPECT_EQ(DeviceRecordMaker::ConvertPartitionMap(std::string("GUID_partition_scheme")), "GUID_partition_scheme");
  EXPECT_EQ(DeviceRecordMaker::ConvertPartitionMap(std::nullopt), std::nullopt);
  EXPECT_EQ(DeviceRecordMaker::MountStatus(0), 14);
  EXPECT_EQ(DeviceRecordMaker::MountStatus(2), 13);
  // A state such as 7, without a code of its own, maps to 0.
  EXPECT_EQ(DeviceRecordMaker::MountStatus(7), 0);
}

TEST(DeviceRecords, QuotaVolumeSeesItsQuota) {
  // Builds a new entry on each call, because the scan writes into the entries it gets and a second
  // run would start from changed sizes.
  auto make = [](int64_t containerFree, int64_t reserve) {
    auto quota = ApfsVolume("disk1s1", "");
    quota->isQuota = true;
    quota->quotaSize = 10 * kGB;
    quota->totalSize = 10 * kGB;
    quota->usedSize = 4 * kGB;
    quota->reservedSize = reserve;
    quota->containerTotalSize = 50 * kGB;
    // Stored as used space, so the free space asked for is taken from 50 GB: 3 GB free becomes 47
    // GB used.
    quota->containerUsedSize = 50 * kGB - containerFree;
    return Records(DiskList{Disk("disk0", {Container("disk1", {quota})}, true)})[0].pArrVolume.at(0);
  };
  UIVolumeEntry roomy = make(30 * kGB, 0);
  // The quota has 10 - 4 = 6 GB left and the container 30 GB free, so the quota is the limit and
  // the volume's own numbers stand.
  EXPECT_EQ(roomy.totalContainerSize, 10 * kGB);
  EXPECT_EQ(roomy.usedContainerSize, 4 * kGB);
  UIVolumeEntry full = make(3 * kGB, 1 * kGB);
  EXPECT_EQ(full.totalContainerSize, 10 * kGB);
  // Here the container is the limit. It can give 3 GB free plus the 1 GB reserved, less than the 6
  // GB left in the quota, so the used size rises from 4 to 10 - 3 - 1 = 6 GB.
  EXPECT_EQ(full.usedContainerSize, 10 * kGB - 3 * kGB - 1 * kGB);

  // Without a quota the volume shows the container's sizes instead of its own.
  auto plain = ApfsVolume("disk1s1", "");
  plain->reservedSize = 1 * kGB;
  plain->containerTotalSize = 50 * kGB;
  plain->containerUsedSize = 20 * kGB;
  UIVolumeEntry v = Records(DiskList{Disk("disk0", {Container("disk1", {plain})}, true)})[0].pArrVolume.at(0);
  // The scan lowered both by the reserve; the record then lowers the used size once more.
  EXPECT_EQ(v.totalContainerSize, 49 * kGB);
  // 20 GB less 1 GB in the scan and 1 GB in the record.
  EXPECT_EQ(v.usedContainerSize, 18 * kGB);
}

TEST(DeviceRecords, BitLockerPartitionServedByTheNtfsService) {
  auto bitlocker = Partition("disk2s1", "Windows NT File System (NTFS)");
  FakeNfsService nfs;
  // Must come before Records, as the scan asks the service for mounts. The service knows the
  // volume by its bare identifier, the detector by its /dev path.
  nfs.serve("disk2s1", "/nfs/disk2s1");
  auto records = Records(DiskList{Disk("disk2", {bitlocker}, true)},
                         std::make_shared<FakeBitLocker>(std::set<std::string>{"/dev/disk2s1"}), &nfs);
  const UIVolumeEntry& v = records[0].pArrVolume.at(0);
  EXPECT_EQ(v.mountStatus, UIVolumeEntry::kMountedByNfsService);
  // The record shows BitLocker although the disk entry says NTFS.
  EXPECT_EQ(v.filesystemName, "BitLocker");
  EXPECT_EQ(v.mountPoint, "/nfs/disk2s1");
  EXPECT_EQ(v.bitLockerVolumeID, "{ID of disk2s1}");
  EXPECT_EQ(v.bitLockerProtectorType, 0x14u);
  // Feature 11 goes with the NTFS name and 7 with BitLocker; this partition has both.
  EXPECT_EQ(v.pArrFunc, (std::vector<int32_t>{7, 11}));

  // The same partition without a detector match: no volume ID, and a protector type of 0.
  auto plainNtfs = Records(DiskList{Disk("disk2", {Partition("disk2s1", "Windows NT File System (NTFS)")}, true)});
  EXPECT_FALSE(plainNtfs[0].pArrVolume.at(0).bitLockerVolumeID.has_value());
  EXPECT_EQ(plainNtfs[0].pArrVolume.at(0).bitLockerProtectorType, 0u);
}

TEST(DeviceRecords, SortedByIndexAndSubIndex) {
  auto records = Records(DiskList{
      Disk("disk9", {Partition("disk9s1", "ExFAT"), Container("disk12", {ApfsVolume("disk12s1", ""), ApfsVolume("disk12s2", "")}),
                     Partition("disk9s3", "ExFAT")}, true),
      Disk("disk10", {}, true), Disk("disk2", {}, true)});
  ASSERT_EQ(records.size(), 3u);
  // Disks keep the order of the scanned list, so disk10 stays ahead of disk2; the number in the
  // identifier plays no part.
  EXPECT_EQ(records[0].diskIdentifier, "disk9");
  EXPECT_EQ(records[1].diskIdentifier, "disk10");
  EXPECT_EQ(records[2].diskIdentifier, "disk2");
  // The container is the second storage, so its volumes share index 2 and are ordered by sub-index
  // 1 and 2, between disk9s1 at 1 and disk9s3 at 3.
  EXPECT_EQ(Ids(records[0]), (std::vector<std::string>{"disk9s1", "disk12s1", "disk12s2", "disk9s3"}));
  EXPECT_TRUE(Records(DiskList{}).empty());
}
