/*
 * Feeds scripted disk lists to DeviceScanner and checks the tree, the partition map and the
 * running system volume it returns. Scan holds the two services that influence a scan and makes a
 * new scanner for each run. Entries are shared pointers and the scanner writes into them, so
 * several tests read lowered sizes or new mount points from the entries they passed in. VolumeOf
 * and DiskOf look nodes up in the resulting tree.
 */
#include "LogicalLayer/DeviceModule/DeviceScanner.h"

#include <gtest/gtest.h>

#include "FakeServices.h"
#include "ModelRecords.h"
#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

using namespace vctest;

namespace {

struct Scan {
  // Both services are read when run is called, so a test sets them up first.
  FakeNfsService nfs;
  std::shared_ptr<BitLockerDetector> bitLocker = BitLockerDetector::None();

  DeviceScanner::Result run(const std::optional<DiskList>& disks) {
    UiFunc rules(bitLocker);
    return DeviceScanner(rules, nfs).GetAllDevByUtil(disks);
  }
};

// One manager holds partitions and container volumes alike, so the caller need not know the
// parent.
std::shared_ptr<VolumeItem> VolumeOf(const DeviceScanner::Result& r, const std::string& id) {
  return r.tree->_pVolumeManager.GetVolumeItemById(id);
}

std::shared_ptr<DiskItem> DiskOf(const DeviceScanner::Result& r, const std::string& id) {
  return r.tree->_pDiskManager.GetDiskItemById(id);
}

}  // namespace

TEST(DeviceScanner, NumbersDisksAndStoragesEveryStorageCounted) {
  // disk0: EFI, a container of three volumes, NTFS, an entry of another kind, FAT32.
  auto other = std::make_shared<TwkDiskEntry>();  // stType 0: skipped, but counted
  DiskList disks = {
      Disk("disk0",
           {Partition("disk0s1", "MS-DOS (FAT32)"),
            Container("disk1", {ApfsVolume("disk1s1", "System", "/"), ApfsVolume("disk1s2", "Data"),
                                ApfsVolume("disk1s3", "Preboot")}),
            Partition("disk0s3", "Windows NT File System (NTFS)"), other,
            Partition("disk0s5", "MS-DOS (FAT32)")}),
      Disk("disk4", {}), Disk("disk2", {}, true)};
  Scan scan;
  DeviceScanner::Result r = scan.run(disks);

  EXPECT_EQ(DiskOf(r, "disk0")->GetIndex(), 1u);
  EXPECT_EQ(DiskOf(r, "disk4")->GetIndex(), 2u);
  EXPECT_EQ(DiskOf(r, "disk2")->GetIndex(), 3u);
  EXPECT_EQ(r.tree->_pContainerManger.GetContainerItemById("disk1")->GetIndex(), 2u);
  // Volumes in a container take the container's index 2 and are told apart by a sub-index counted
  // from 1. A partition keeps sub-index 0.
  for (auto [id, sub] : {std::pair{"disk1s1", 1u}, {"disk1s2", 2u}, {"disk1s3", 3u}}) {
    EXPECT_EQ(VolumeOf(r, id)->GetIndex(), 2u) << id;
    EXPECT_EQ(VolumeOf(r, id)->GetSubIndex(), sub) << id;
    EXPECT_EQ(VolumeOf(r, id)->GetParentType(), 1) << id;
  }
  EXPECT_EQ(VolumeOf(r, "disk0s3")->GetIndex(), 3u);
  // The skipped entry used up number 4, so the fifth storage keeps its place.
  EXPECT_EQ(VolumeOf(r, "disk0s5")->GetIndex(), 5u);
  EXPECT_EQ(VolumeOf(r, "disk0s5")->GetSubIndex(), 0u);
  EXPECT_EQ(VolumeOf(r, "disk0s5")->GetParentType(), 0);

  const auto& parts = *r.partitions->at("disk0");
  // Five storages give four parts: the skipped entry is missing and the container is a single
  // part.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].identifier, "disk0s1");
  EXPECT_EQ(parts[1].identifier, "disk1");
  EXPECT_EQ(parts[1].partitionType, "container");
  // Each UUID is preceded by a semicolon, so the text also starts with one.
  EXPECT_EQ(parts[1].subUUIDs, ";disk1s1-uuid;disk1s2-uuid;disk1s3-uuid");
  // Three volumes of 1 GB each; with the three partitions the disk comes to 6 GB.
  EXPECT_EQ(parts[1].partitionUsedSize, uint64_t(3 * kGB));
  EXPECT_EQ(parts[2].partitionType, "Windows NT File System (NTFS)");
  // A disk without storages still has an entry in the map, holding an empty list.
  EXPECT_TRUE(r.partitions->at("disk4")->empty());

  // Used size: every volume's, in containers and on the disk.
  EXPECT_EQ(DiskOf(r, "disk0")->GetUsedSize(), uint64_t(6 * kGB));
  EXPECT_EQ(DiskOf(r, "disk4")->GetUsedSize(), 0u);
  EXPECT_TRUE(DiskOf(r, "disk0")->GetIsRunningSystem());
  EXPECT_EQ(DiskOf(r, "disk0")->GetFuncList(), (std::vector<int32_t>{1, 10, 5}));
  EXPECT_EQ(r.runningOSVolume, "disk1s1");
  EXPECT_TRUE(DiskOf(r, "disk0")->IsHasMacSystem());
  EXPECT_FALSE(DiskOf(r, "disk2")->IsHasMacSystem());
}

TEST(DeviceScanner, ContainerSizesLoweredByTheReservesOfItsVolumes) {
  auto a = ApfsVolume("disk1s1", "");
  auto b = ApfsVolume("disk1s2", "");
  auto quotaNoSize = ApfsVolume("disk1s3", "");
  auto quotaSized = ApfsVolume("disk1s4", "");
  a->reservedSize = 1 * kGB;
  b->reservedSize = 2 * kGB;
  // A quota volume without a quota size is still lowered, unlike quotaSized below.
  quotaNoSize->isQuota = true;
  quotaNoSize->reservedSize = 0;
  quotaSized->isQuota = true;
  quotaSized->quotaSize = 10 * kGB;
  // Each volume carries its own copy of the container's sizes, so they are set on each one.
  for (auto& v : {a, b, quotaNoSize, quotaSized}) {
    v->containerTotalSize = 50 * kGB;
    v->containerUsedSize = 20 * kGB;
  }
  auto encrypted = ApfsVolume("disk1s5", "");
  encrypted->bEncrypted = true;
  encrypted->containerTotalSize = 50 * kGB;
  Scan scan;
  DeviceScanner::Result r = scan.run(DiskList{Disk("disk0", {Container("disk1", {a, b, quotaNoSize, quotaSized, encrypted})})});

  // The reserves add up to 1 + 2 = 3 GB, taken from both numbers: 50 becomes 47 and 20 becomes 17.
  EXPECT_EQ(a->containerTotalSize, 47 * kGB);
  EXPECT_EQ(a->containerUsedSize, 17 * kGB);
  EXPECT_EQ(quotaNoSize->containerTotalSize, 47 * kGB);  // its own reserve is 0
  // A volume with a sized quota keeps the container's sizes as they were.
  EXPECT_EQ(quotaSized->containerTotalSize, 50 * kGB);
  EXPECT_EQ(quotaSized->containerUsedSize, 20 * kGB);
  // One encrypted volume among five is enough to change the type of the whole container.
  EXPECT_EQ(r.partitions->at("disk0")->at(0).partitionType, "containerLocker");
  EXPECT_TRUE(DiskOf(r, "disk0")->IsHasMacSystem());

  // A quota volume's own reserve is not taken from the sizes it sees; only those of the other
  // volumes are.
  auto ownReserve = ApfsVolume("disk1s1", "");
  ownReserve->isQuota = true;
  ownReserve->reservedSize = 1 * kGB;
  auto otherReserve = ApfsVolume("disk1s2", "");
  otherReserve->reservedSize = 2 * kGB;
  ownReserve->containerTotalSize = 50 * kGB;
  scan.run(DiskList{Disk("disk0", {Container("disk1", {ownReserve, otherReserve})})});
  EXPECT_EQ(ownReserve->containerTotalSize, 48 * kGB);  // 3 GB of reserves less its own 1 GB
}

TEST(DeviceScanner, NtfsServiceMountsSetTheDiskFlagAndBitLockerMountPoints) {
  auto ntfs = Partition("disk2s1", "Windows NT File System (NTFS)", "/nfs/a");
  // This volume arrives already marked as served, while disk3s1 below gets its mount from the
  // service during the scan. Only the first kind sets the disk flag.
  ntfs->iMountState = TwkVolumeEntry::kMountedByNfsService;
  auto locked = Partition("disk3s1", "", "");
  locked->content = "Microsoft Basic Data";
  Scan scan;
  scan.bitLocker = std::make_shared<FakeBitLocker>(std::set<std::string>{"/dev/disk3s1"});
  scan.nfs.serve("disk3s1", "/nfs/bitlocker");
  DeviceScanner::Result r = scan.run(DiskList{Disk("disk2", {ntfs}, true), Disk("disk3", {locked}, true)});

  EXPECT_TRUE(DiskOf(r, "disk2")->GetHasNFSRunning());
  EXPECT_FALSE(DiskOf(r, "disk2")->getHasBitLocker());
  EXPECT_EQ(locked->iMountState, TwkVolumeEntry::kMountedByNfsService);
  EXPECT_EQ(locked->mountPoint, "/nfs/bitlocker");
  EXPECT_EQ(r.partitions->at("disk3")->at(0).partitionType, "BitLocker");
  EXPECT_TRUE(DiskOf(r, "disk3")->getHasBitLocker());
  EXPECT_FALSE(DiskOf(r, "disk3")->GetHasNFSRunning()) << "read before the service's mount state";
  // No file system name, so only the BitLocker feature is listed.
  EXPECT_EQ(VolumeOf(r, "disk3s1")->GetFuncList(), (std::vector<int32_t>{7}));
  // A service that cannot tell what the volume holds leaves the disk tool's sizes.
  EXPECT_EQ(locked->totalSize, 8 * kGB);
  EXPECT_EQ(locked->usedSize, 1 * kGB);
}

// The disk tool sees an unlocked BitLocker partition still encrypted; what
// it holds is what the service reads of its decrypted file system.
TEST(DeviceScanner, AServedBitLockerPartitionHoldsWhatItsDecryptedFileSystemHolds) {
  auto locked = Partition("disk3s1", "", "");
  locked->usedSize = 0;
  Scan scan;
  scan.bitLocker = std::make_shared<FakeBitLocker>(std::set<std::string>{"/dev/disk3s1"});
  // The service reports 7 GB in total and 5 GB free, which makes 2 GB used.
  scan.nfs.serve("disk3s1", "/nfs/bitlocker", 7 * kGB, 5 * kGB);
  DeviceScanner::Result r = scan.run(DiskList{Disk("disk3", {locked}, true)});

  EXPECT_EQ(locked->totalSize, 7 * kGB);
  EXPECT_EQ(locked->usedSize, 2 * kGB);
  EXPECT_EQ(locked->containerTotalSize, 7 * kGB);
  EXPECT_EQ(locked->containerUsedSize, 2 * kGB);
  // The sums are taken after the service's sizes are written; the tool's own figure would have
  // given 0.
  EXPECT_EQ(DiskOf(r, "disk3")->GetUsedSize(), uint64_t(2 * kGB));
  EXPECT_EQ(r.partitions->at("disk3")->at(0).partitionUsedSize, uint64_t(2 * kGB));
}

TEST(DeviceScanner, AbsentAnswerLeavesThePartitionMapAlone) {
  Scan scan;
  DeviceScanner::Result none = scan.run(std::nullopt);
  EXPECT_FALSE(none.tree->HasDisk());
  // No answer from the disk tool gives no map at all, so a caller can keep the one it has. An
  // answer listing no disks gives a present, empty map.
  EXPECT_FALSE(none.partitions.has_value());
  EXPECT_FALSE(none.runningOSVolume.has_value());

  DeviceScanner::Result empty = scan.run(DiskList{});
  EXPECT_TRUE(empty.partitions.has_value());
  EXPECT_TRUE(empty.partitions->empty());
}

TEST(DeviceScanner, MacSystemNames) {
  for (const char* name : {"Mac OS Extended (Journaled)", "HFS+", "APFS", "JHFS+", "UDF"})
    EXPECT_TRUE(DeviceScanner::IsHasMacSystem(std::string(name))) << name;
  // Matching is case-sensitive: "APFS" counts and "apfs" does not.
  for (const char* name : {"apfs", "MS-DOS (FAT32)", "ExFAT", ""})
    EXPECT_FALSE(DeviceScanner::IsHasMacSystem(std::string(name))) << name;
  EXPECT_FALSE(DeviceScanner::IsHasMacSystem(std::nullopt));
}
