/*
 * Hands single device records to DeviceModule::UpdateLocalCache and checks the model, the record
 * passed in and the list reported to the interface. Model scans the scripted Machine() once and
 * sets its report callback afterwards, so the report counts cover the updates alone. A volume
 * record replaces the record of the node with the same id, and a disk record replaces the whole
 * disk with its containers and volumes. Readers hold snapshots, so nodes fetched before an update
 * keep their old content.
 */
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "MonitorHarness.h"

using namespace vctest;

namespace {

// disk0: the system container; disk2: FAT32 and NTFS partitions, and a
// container with one volume.
std::optional<DiskList> Machine() {
  return DiskList{
      Disk("disk0", {Container("disk1", {ApfsVolume("disk1s1", "System", "/")})}),
      Disk("disk2",
           {Partition("disk2s1", "MS-DOS (FAT32)", "/Volumes/A"),
            Partition("disk2s2", "Windows NT File System (NTFS)", "/Volumes/N"),
            Container("disk3", {ApfsVolume("disk3s1", "", "/Volumes/B")})},
           true)};
}

// A model filled by one synchronous scan; no monitor runs.
struct Model {
  Model() : disks(Machine) {
    DeviceModule::Services services;
    services.diskSource = disks.source();
    services.nfs = std::make_shared<FakeNfsService>();
    module = std::make_unique<DeviceModule>(services);
    module->GetAllDiskInfoResume();
    module->setDevChangeCallback(reports.callback());
  }
  // The module was given the source of disks and the callback of reports; being declared last, it
  // is destroyed before both.
  ScriptedDisks disks;
  Reports reports;
  std::unique_ptr<DeviceModule> module;
};

// A volume as it looks once the NTFS service has mounted it: the mount state and a mount point
// under /nfs go together.
std::shared_ptr<TwkVolumeEntry> Served(const std::string& id) {
  auto v = Partition(id, "Windows NT File System (NTFS)", "/nfs/" + id);
  v->iMountState = TwkVolumeEntry::kMountedByNfsService;
  return v;
}

}  // namespace

TEST(DeviceCacheUpdate, VolumeRecordReplacesTheNodesRecordAndFollowsTheNtfsService) {
  Model m;
  m.module->UpdateLocalCache(13, DeviceModule::kDevTypeVolume, Served("disk2s2"));
  EXPECT_TRUE(m.module->GetDiskItemById("disk2")->GetHasNFSRunning());
  ASSERT_EQ(m.reports.count(), 1u);
  // Position [1] is disk2, after disk0, and its volume 1 is disk2s2, after disk2s1.
  EXPECT_EQ(m.reports.at(0)[1].pArrVolume.at(1).mountStatus, UIVolumeEntry::kMountedByNfsService);
  std::shared_ptr<const VolumeItem> node = m.module->GetVolumeItemById("disk2s2");
  EXPECT_EQ(node->GetMountPoint(), "/nfs/disk2s2");
  EXPECT_EQ(node->GetIndex(), 2u) << "indexes stay as the scan made them";
  EXPECT_EQ(node->GetFuncList(), std::vector<int32_t>{11});

  // The same volume without a mount point and without the service's state; no other volume of
  // disk2 is served, so the disk's flag has to drop again.
  auto unmounted = Partition("disk2s2", "Windows NT File System (NTFS)");
  m.module->UpdateLocalCache(14, DeviceModule::kDevTypeVolume, unmounted);
  EXPECT_FALSE(m.module->GetDiskItemById("disk2")->GetHasNFSRunning());
  EXPECT_EQ(unmounted->parentType, 0);
  EXPECT_EQ(m.reports.count(), 2u);
}

TEST(DeviceCacheUpdate, ContainerVolumeAndUnknownVolumeLeaveTheFlags) {
  Model m;
  m.module->UpdateLocalCache(13, DeviceModule::kDevTypeVolume, Served("disk2s2"));
  auto apfs = ApfsVolume("disk3s1", "", "");
  // Starts at 0, so the 1 expected below can come from the update alone, which takes it from the
  // node inside container disk3.
  apfs->parentType = 0;
  m.module->UpdateLocalCache(14, DeviceModule::kDevTypeVolume, apfs);
  EXPECT_EQ(apfs->parentType, 1) << "the node's parent type";
  EXPECT_TRUE(m.module->GetDiskItemById("disk2")->GetHasNFSRunning());

  auto stranger = Partition("disk9s1", "ExFAT");
  // The reverse case: no node has this id, so the update sets the parent type back to 0.
  stranger->parentType = 1;
  // Compared by identity below, which shows that no new tree was installed.
  auto before = m.module->GetVolumeManager();
  m.module->UpdateLocalCache(12, DeviceModule::kDevTypeVolume, stranger);
  EXPECT_EQ(stranger->parentType, 0);
  EXPECT_EQ(m.module->GetVolumeManager(), before) << "the tree is unchanged";
  EXPECT_EQ(m.reports.count(), 3u) << "the interface still receives the list";

  // None of these three calls adds a report: a container record, an unknown device type, and a
  // volume record passed as a disk. The count stays at the three volume updates above.
  m.module->UpdateLocalCache(0, DeviceModule::kDevTypeContainer, Container("disk3", {}));
  m.module->UpdateLocalCache(0, 7, stranger);
  m.module->UpdateLocalCache(0, DeviceModule::kDevTypeDisk, stranger);  // not a disk record
  EXPECT_EQ(m.reports.count(), 3u);
}

TEST(DeviceCacheUpdate, RebuildsADisk) {
  Model m;
  auto a = ApfsVolume("disk5s1", "", "/");
  auto b = ApfsVolume("disk5s2", "");
  // The list holds copies of the pointers, so the loop still changes the records of a and b
  // themselves.
  for (auto& v : {a, b}) v->reservedSize = 1 * kGB;
  b->isQuota = true;
  auto other = std::make_shared<TwkDiskEntry>();  // counted, not built
  auto c = ApfsVolume("disk6s1", "");
  m.module->UpdateLocalCache(16, DeviceModule::kDevTypeDisk,
                             Disk("disk2", {Partition("disk2s1", "ExFAT", "/Volumes/E"), other, Container("disk5", {a, b}),
                                            Container("disk6", {c})}, true));
  ASSERT_EQ(m.reports.count(), 1u);
  std::shared_ptr<const DiskItem> disk = m.module->GetDiskItemById("disk2");
  EXPECT_EQ(disk->GetIndex(), 2u) << "keeps its display index";
  // disk5s1 is mounted at "/", which makes disk2 the system disk and lets disk5s1 take over from
  // the scanned disk1s1 as the running volume.
  EXPECT_TRUE(disk->GetIsRunningSystem());
  EXPECT_EQ(disk->GetFuncList(), (std::vector<int32_t>{1, 10, 5}));
  // 2 kGB for the volumes of disk5 and 1 kGB each for disk6s1 and disk2s1.
  EXPECT_EQ(disk->GetUsedSize(), uint64_t(4 * kGB));
  EXPECT_EQ(m.module->GetRuningOSVolume(), "disk5s1");
  EXPECT_EQ(m.module->GetVolumeItemById("disk2s1")->GetIndex(), 1u);
  // Container volumes share the index of their container and are told apart by the sub-index. The
  // positions are disk2s1 1, the unbuilt entry 2, disk5 3 and disk6 4.
  for (auto [id, sub] : {std::pair{"disk5s1", 1u}, {"disk5s2", 2u}}) {
    auto v = m.module->GetVolumeItemById(id);
    EXPECT_EQ(v->GetIndex(), 3u);
    EXPECT_EQ(v->GetSubIndex(), sub);
    EXPECT_EQ(v->GetParentType(), 1);
  }
  EXPECT_EQ(m.module->GetVolumeItemById("disk6s1")->GetIndex(), 4u);
  // The update writes into the records passed in. Both 1 kGB reserves leave 6 of the container's 8
  // kGB for a, while b gets its own back and sees 7; the used size of a covers both volumes, that
  // of b its own.
  EXPECT_EQ(a->containerTotalSize, 8 * kGB - 2 * kGB);
  EXPECT_EQ(a->containerUsedSize, 2 * kGB);
  EXPECT_EQ(b->containerTotalSize, 8 * kGB - 2 * kGB + 1 * kGB) << "quota without size keeps its own reserve";
  EXPECT_EQ(b->containerUsedSize, 1 * kGB);
  // Sums carried over from disk5 would give 6 kGB total and 3 kGB used here.
  EXPECT_EQ(c->containerTotalSize, 8 * kGB) << "a second container starts its sums again";
  EXPECT_EQ(c->containerUsedSize, 1 * kGB);

  auto parts = m.module->GetPartitionsById("disk2");
  // Four storages give three rows: the unbuilt entry has none, and a container is one row with the
  // used size of its volumes added up.
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[0].partitionType, "ExFAT");
  EXPECT_EQ((*parts)[1].partitionType, "container");
  EXPECT_EQ((*parts)[1].partitionUsedSize, uint64_t(2 * kGB));
  EXPECT_EQ((*parts)[1].subUUIDs, "");
}

TEST(DeviceCacheUpdate, RebuiltDiskLeavesNoNodeLinkedToTheOldDisk) {
  Model m;
  // Taken before the rebuild, to compare the old snapshot with the new model afterwards.
  std::shared_ptr<const VolumeItem> held = m.module->GetVolumeItemById("disk3s1");
  auto oldPartitions = m.module->GetPartitionsById("disk2");
  m.module->UpdateLocalCache(16, DeviceModule::kDevTypeDisk,
                             Disk("disk2", {Partition("disk2s1", "ExFAT", "/Volumes/E")}, true));
  // The old disk's nodes left the model with it.
  EXPECT_FALSE(m.module->GetVolumeItemById("disk3s1"));
  EXPECT_FALSE(m.module->GetVolumeItemById("disk2s2"));
  EXPECT_EQ(m.module->GetVolumeManager()->GetAllVolumeItem().count("disk3s1"), 0u);
  EXPECT_FALSE(m.module->getPhyDiskIdentiferByVolumeId("disk3s1"));
  // Compares addresses: the new volume must point to the disk node now in the model, not to an
  // equal-looking old one.
  EXPECT_EQ(m.module->GetVolumeItemById("disk2s1")->GetParentDisk().get(), m.module->GetDiskItemById("disk2").get());
  // What a reader held is its own snapshot, whole and unchanged.
  ASSERT_TRUE(held->GetParentContainer());
  EXPECT_EQ(held->GetParentContainer()->GetParent()->GetIdentifier(), "disk2");
  // The two direct partitions; disk3s1 is counted in its container instead.
  EXPECT_EQ(held->GetParentContainer()->GetParent()->GetAllVolume().size(), 2u);
  EXPECT_EQ(oldPartitions->size(), 3u);
  EXPECT_EQ(m.module->GetPartitionsById("disk2")->size(), 1u);
}

// Index zero puts the added disk ahead of disk0 and disk2 in the reported list.
TEST(DeviceCacheUpdate, UnknownDiskIsAddedWithIndexZero) {
  Model m;
  m.module->UpdateLocalCache(16, DeviceModule::kDevTypeDisk, Disk("disk7", {Partition("disk7s1", "ExFAT")}, true));
  ASSERT_EQ(m.reports.count(), 1u);
  EXPECT_EQ(DiskIds(m.reports.at(0)), (std::vector<std::string>{"disk7", "disk0", "disk2"}));
  EXPECT_EQ(m.module->GetPartitionsById("disk7")->size(), 1u);
}
