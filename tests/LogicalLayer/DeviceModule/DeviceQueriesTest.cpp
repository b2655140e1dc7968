/*
 * Runs DeviceModule's lookup methods against one scripted machine and checks the answers for known
 * and unknown identifiers. Machine describes the disks, and Model hands them to a module through
 * ScriptedDisks and scans once in its constructor, so a test body starts with a filled device
 * tree. Queries take either a disk or a volume identifier, and several report a second result
 * through an int pointer. A module that has not scanned must answer like one that does not know
 * the identifier.
 */
#include <gtest/gtest.h>

#include <limits>

#include "FakeServices.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "MonitorHarness.h"

using namespace vctest;

namespace {

// The mount state is set straight on the record, so the fake service in Model has no volume
// registered and the queries still count this one as served.
std::shared_ptr<TwkVolumeEntry> Served(const std::string& id, const std::string& fs, const std::string& name = "") {
  auto v = Partition(id, fs, "/nfs/" + id, name);
  v->iMountState = TwkVolumeEntry::kMountedByNfsService;
  return v;
}

// disk0: the running system; disk2: NTFS volumes served by the NTFS write
// service at storage positions 2 and 3 (plus a plain one); disk3: only a
// served FAT32 volume, unnamed; disk4: nothing served.
std::optional<DiskList> Machine() {
  auto unnamed = Served("disk3s1", "MS-DOS (FAT32)");
  // An empty name makes GetNfsInfoByDiskId fall back to the identifier disk3s1.
  unnamed->volumeName = "";
  return DiskList{
      Disk("disk0", {Partition("disk0s1", "MS-DOS (FAT32)"),
                     Container("disk1", {ApfsVolume("disk1s1", "System", "/"), ApfsVolume("disk1s2", "Data")})}),
      Disk("disk2",
           {Partition("disk2s1", "ExFAT", "/Volumes/E"), Served("disk2s2", "Windows NT File System (NTFS)", "Two"),
            Served("disk2s3", "Windows NT File System (NTFS)", "Three")},
           true),
      Disk("disk3", {unnamed}, true, "FDisk_partition_scheme"), Disk("disk4", {Partition("disk4s1", "ExFAT")}, true)};
}

struct Model {
  Model() : disks(Machine) {
    DeviceModule::Services services;
    services.diskSource = disks.source();
    services.nfs = std::make_shared<FakeNfsService>();
    module = std::make_unique<DeviceModule>(services);
    module->GetAllDiskInfoResume();
  }
  // Declared before module, so it is built first and destroyed last: the module keeps a source
  // taken from it.
  ScriptedDisks disks;
  std::unique_ptr<DeviceModule> module;
};

}  // namespace

TEST(DeviceQueries, FixedDefaultsForADeviceNotInTheTree) {
  DeviceModule empty;  // before any scan
  Model m;
  for (DeviceModule* module : {&empty, m.module.get()}) {
    // The three flags answer true for an unknown disk, so true alone does not prove that the disk
    // exists.
    EXPECT_TRUE(module->GetExternalFlagById("disk9"));
    EXPECT_TRUE(module->GetRunningSystemFlagById("disk9"));
    EXPECT_TRUE(module->GetMacSystemFlagById("disk9"));
    // The unknown used size is the largest uint64_t while the unknown total below is 0. A caller
    // has to test for it before doing sums, since adding 1 wraps to 0.
    EXPECT_EQ(module->GetDevUsedSizeByid("disk9"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(module->GetDevSizeById(2, "disk9"), 0u);
    EXPECT_EQ(module->GetVolumeNumById("disk9", "disk9s1"), 0u);
    EXPECT_FALSE(module->GetPartitionMapById("disk9"));
    EXPECT_FALSE(module->GetPartitionsById("disk9"));
    EXPECT_FALSE(module->GetPhyDiskSchemaByVolumeId("disk9s1"));
    EXPECT_FALSE(module->getPhyDiskIdentiferByVolumeId("disk9s1"));
    EXPECT_FALSE(module->GetDiskIdById(0, "disk9s1"));
    EXPECT_FALSE(module->getDiskEntryByChildVolumeId("disk9s1"));
    EXPECT_FALSE(module->GetDiskItemById("disk9"));
    EXPECT_FALSE(module->GetVolumeItemById("disk9s1"));
    EXPECT_FALSE(module->GetFatFlagById("disk9s1"));
    // The start value 7 shows which query writes its out parameter: the volume query leaves it at
    // 7 when the volume is unknown, the disk query overwrites it with 1.
    int32_t kind = 7;
    EXPECT_EQ(module->GetNfsInfoByVolumeId("disk9s1", &kind), "");
    EXPECT_EQ(kind, 7);
    EXPECT_FALSE(module->GetNfsInfoByDiskId("disk9", &kind));
    EXPECT_EQ(kind, 1);
  }
  EXPECT_FALSE(empty.GetRuningOSVolume());
  EXPECT_TRUE(empty.GetAllDiskInfo().empty());
}

TEST(DeviceQueries, DiskFlagsAndSizes) {
  Model m;
  EXPECT_FALSE(m.module->GetExternalFlagById("disk0"));
  EXPECT_TRUE(m.module->GetRunningSystemFlagById("disk0"));
  EXPECT_FALSE(m.module->GetRunningSystemFlagById("disk2"));
  EXPECT_TRUE(m.module->GetMacSystemFlagById("disk0"));
  EXPECT_FALSE(m.module->GetMacSystemFlagById("disk2"));
  // The first argument selects what is measured. For this disk 2 gives its 100 GB, while 0 and 1
  // give 0.
  EXPECT_EQ(m.module->GetDevSizeById(2, "disk2"), uint64_t(100 * kGB));
  EXPECT_EQ(m.module->GetDevSizeById(0, "disk2"), 0u);
  EXPECT_EQ(m.module->GetDevSizeById(1, "disk2"), 0u);
  // Three partitions of 1 GB used each.
  EXPECT_EQ(m.module->GetDevUsedSizeByid("disk2"), uint64_t(3 * kGB));
  EXPECT_EQ(m.module->GetPartitionMapById("disk3"), "FDisk_partition_scheme");
  // Positions count from 1, so 0 is free to mean "not found", as in the next check.
  EXPECT_EQ(m.module->GetVolumeNumById("disk2", "disk2s3"), 3u);
  EXPECT_EQ(m.module->GetVolumeNumById("disk0", "disk1s1"), 0u) << "container volumes are not searched";
  EXPECT_TRUE(m.module->GetFatFlagById("disk3s1"));
  EXPECT_FALSE(m.module->GetFatFlagById("disk2s1"));
  EXPECT_EQ(m.module->GetRuningOSVolume(), "disk1s1");
  // The FAT32 partition and the container make two entries; the container's volumes add none.
  EXPECT_EQ(m.module->GetPartitionsById("disk0")->size(), 2u);
}

TEST(DeviceQueries, VolumeServedByTheNtfsService) {
  Model m;
  int32_t kind = 0;
  // The volume asked about need not be served itself: disk2s1 only leads to its disk, where
  // disk2s2 at position 2 wins over disk2s3 at position 3.
  EXPECT_EQ(m.module->GetNfsInfoByVolumeId("disk2s1", &kind), "disk2s2") << "the lowest display index";
  EXPECT_EQ(kind, 2);
  kind = 0;
  EXPECT_EQ(m.module->GetNfsInfoByVolumeId("disk3s1", &kind), "disk3s1");
  EXPECT_EQ(kind, 1) << "served but not NTFS";
  // Two kinds of "nothing" must stay apart. A container volume gives a present but empty string
  // and leaves kind at 5; a partition on a disk with nothing served gives no value and sets kind
  // to 1.
  kind = 5;
  EXPECT_EQ(m.module->GetNfsInfoByVolumeId("disk1s1", &kind), "") << "a container volume";
  EXPECT_EQ(kind, 5);
  kind = 5;
  EXPECT_FALSE(m.module->GetNfsInfoByVolumeId("disk4s1", &kind));
  EXPECT_EQ(kind, 1);

  EXPECT_EQ(m.module->GetNfsInfoByDiskId("disk2", &kind), "Two");
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(m.module->GetNfsInfoByDiskId("disk3", &kind), "disk3s1") << "an unnamed volume answers its identifier";
  EXPECT_EQ(kind, 1);
  // With nothing served, the out pointer may be null.
  EXPECT_FALSE(m.module->GetNfsInfoByDiskId("disk4", nullptr));
}

TEST(DeviceQueries, TheDiskThatHoldsAVolume) {
  Model m;
  EXPECT_EQ(m.module->getPhyDiskIdentiferByVolumeId("disk1s2"), "disk0");
  EXPECT_EQ(m.module->GetDiskIdById(0, "disk2s3"), "disk2");
  std::optional<UIDiskEntry> entry = m.module->getDiskEntryByChildVolumeId("disk1s1");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->diskIdentifier, "disk0");
  EXPECT_EQ(entry->pArrFunc, (std::vector<int32_t>{1, 10, 5}));
  // The entry found through a child carries the disk's own fields only; its volume and container
  // lists stay empty.
  EXPECT_TRUE(entry->pArrVolume.empty());
  EXPECT_TRUE(entry->pArrContainer.empty());
  EXPECT_EQ(entry->_allFileSystems->size(), 5u);

  std::optional<std::vector<UIFileSystemInfo>> apfs = m.module->GetPhyDiskSchemaByVolumeId("disk1s1");
  ASSERT_TRUE(apfs);
  // An APFS volume is offered two of the disk's five file systems, while the FAT32 partition below
  // is offered all five.
  ASSERT_EQ(apfs->size(), 2u);
  EXPECT_EQ((*apfs)[0].fsPersonality, "APFS");
  EXPECT_EQ((*apfs)[1].fsPersonality, "APFSX");
  EXPECT_EQ(m.module->GetPhyDiskSchemaByVolumeId("disk0s1")->size(), 5u);
}
