/*
 * Compares an installed device tree with a deep copy of a freshly scanned one through
 * DeviceFiltration::DiskFiltration, and checks what is left in the copy. Unchanged disks and
 * volumes are taken out of the copy, vanished ones are put into it with a mark, and the Outcome
 * tells whether something changed and which volumes served by the NTFS service are gone. Build
 * makes a tree from records, Compare sets Machine() against an edited Machine(), and StorageAs
 * picks the record an edit works on.
 */
#include "LogicalLayer/DeviceModule/DeviceFiltration.h"

#include <gtest/gtest.h>

#include <functional>

#include "FakeServices.h"
#include "LogicalLayer/DeviceModule/DeviceScanner.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "ModelRecords.h"

using namespace vctest;

namespace {

// disk0: the system container; disk2: FAT32 (mounted), NTFS served by the
// NTFS write service, and a container with one volume.
DiskList Machine() {
  auto served = Partition("disk2s2", "Windows NT File System (NTFS)", "/nfs/disk2s2");
  served->iMountState = TwkVolumeEntry::kMountedByNfsService;
  return {Disk("disk0", {Container("disk1", {ApfsVolume("disk1s1", "System", "/"), ApfsVolume("disk1s2", "Data")})}),
          Disk("disk2",
               {Partition("disk2s1", "MS-DOS (FAT32)", "/Volumes/A"), served,
                Container("disk3", {ApfsVolume("disk3s1", "", "/Volumes/B")})},
               true)};
}

// The scanner and the fake service live for this call alone; the tree is used after both are gone.
std::shared_ptr<DeviceTree> Build(const DiskList& disks) {
  FakeNfsService nfs;
  return DeviceScanner(UiFunc::sharedInstance(), nfs).GetAllDevByUtil(disks).tree;
}

// Compares a tree of Machine() with a tree of Machine() changed by `edit`.
struct Compared {
  std::shared_ptr<DeviceTree> current;
  std::shared_ptr<DeviceTree> copy;
  DeviceFiltration::Outcome outcome;
};

Compared Compare(const std::function<void(DiskList&)>& edit) {
  Compared c;
  c.current = Build(Machine());
  // A second call of Machine() gives records of their own. The edits write through shared
  // pointers, so a list shared with the installed tree could change on both sides and hide the
  // difference.
  DiskList fresh = Machine();
  edit(fresh);
  // DiskFiltration removes and marks nodes in its second argument, hence a deep copy.
  c.copy = Build(fresh)->DeepCopy();
  c.outcome = DeviceFiltration::DiskFiltration(*c.current, *c.copy);
  return c;
}

// Positions follow Machine(): disk 1 is disk2, with disk2s1 at storage 0, disk2s2 at 1 and
// container disk3 at 2. The cast gives null for another type, and the edits dereference the result
// unchecked, so a reordered Machine() needs new positions here.
template <typename T>
std::shared_ptr<T> StorageAs(const DiskList& disks, size_t disk, size_t storage) {
  return std::dynamic_pointer_cast<T>((*disks[disk]->allStorages)[storage]);
}

}  // namespace

TEST(DeviceFiltration, NothingChangedLeavesTheCopyEmpty) {
  Compared c = Compare([](DiskList&) {});
  EXPECT_FALSE(c.outcome.changed);
  EXPECT_FALSE(c.copy->HasDisk());
  // disk2s2 is served in both trees, and a served volume that is still present is not listed.
  EXPECT_TRUE(c.outcome.servedVolumesGone.empty());
}

// Mount points, total, block and disk sizes, the medium type and the set of disks and volumes
// count as changes; names, used size and partition scheme do not. Each edit gets its own pair of
// trees, so the cases do not add up.
TEST(DeviceFiltration, ChangesThatCountAndChangesThatDoNot) {
  struct Case {
    const char* what;
    std::function<void(DiskList&)> edit;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"volume unmounted", [](DiskList& d) { StorageAs<TwkVolumeEntry>(d, 1, 0)->mountPoint = ""; }, true},
      {"volume grown", [](DiskList& d) { StorageAs<TwkVolumeEntry>(d, 1, 0)->totalSize += 1; }, true},
      {"block size", [](DiskList& d) { StorageAs<TwkVolumeEntry>(d, 1, 0)->blockSize = 512; }, true},
      {"container volume remounted",
       [](DiskList& d) { (*StorageAs<TwkContainerEntry>(d, 1, 2)->allStorages)[0]->mountPoint = "/Volumes/C"; }, true},
      {"volume added to a container",
       [](DiskList& d) { StorageAs<TwkContainerEntry>(d, 1, 2)->allStorages->push_back(ApfsVolume("disk3s2", "")); },
       true},
      {"disk attached", [](DiskList& d) { d.push_back(Disk("disk4", {Partition("disk4s1", "ExFAT")}, true)); }, true},
      {"disk resized", [](DiskList& d) { d[1]->diskSize += 512; }, true},
      {"medium type", [](DiskList& d) { d[1]->diskType = "hdd"; }, true},
      {"mount point absent in the fresh record",
       [](DiskList& d) { StorageAs<TwkVolumeEntry>(d, 1, 0)->mountPoint.reset(); }, true},
      {"volume renamed, same mount point", [](DiskList& d) { StorageAs<TwkVolumeEntry>(d, 1, 0)->volumeName = "X"; },
       false},
      {"used size", [](DiskList& d) { StorageAs<TwkVolumeEntry>(d, 1, 0)->usedSize += 4096; }, false},
      {"disk renamed", [](DiskList& d) { d[1]->diskName = "other"; }, false},
      {"partition scheme", [](DiskList& d) { d[1]->partionMap = "FDisk_partition_scheme"; }, false},
  };
  for (const Case& test : cases) {
    Compared c = Compare(test.edit);
    EXPECT_EQ(c.outcome.changed, test.changed) << test.what;
    // The copy keeps a disk exactly when a change is found, so a caller can rely on either sign.
    EXPECT_EQ(c.copy->HasDisk(), test.changed) << test.what;
  }
}

TEST(DeviceFiltration, PulledDiskIsMarkedInTheCopyAndItsServedVolumesReleased) {
  // Removes disk2, the last disk.
  Compared c = Compare([](DiskList& d) { d.pop_back(); });
  ASSERT_TRUE(c.outcome.changed);
  // The fresh scan did not have disk2, so the node found here was brought over from the installed
  // tree.
  std::shared_ptr<DiskItem> gone = c.copy->_pDiskManager.GetDiskItemById("disk2");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->GetDevControlType(), DiskItem::kChangeVanished);
  EXPECT_EQ(gone->GetAllVolume().at("disk2s1")->GetDevControlType(), DiskItem::kChangeNew) << "only the disk is marked";
  // The installed tree is shared with lock-free readers: never marked.
  EXPECT_EQ(c.current->_pDiskManager.GetDiskItemById("disk2")->GetDevControlType(), DiskItem::kChangeNewDisk);
  // Of the three volumes on disk2 just the one mounted by the service is listed; disk2s1 and
  // disk3s1 had ordinary mounts.
  EXPECT_EQ(c.outcome.servedVolumesGone, std::vector<std::string>{"disk2s2"});
  EXPECT_FALSE(c.copy->_pDiskManager.GetDiskItemById("disk0")) << "unchanged disks leave the copy";
}

TEST(DeviceFiltration, VolumeVanishedFromAPresentDisk) {
  // Position 1 is disk2s2, the served partition. Its disk is still attached, so the mark goes on
  // the volume, and disk2 stays in the copy to carry it.
  Compared servedGone = Compare([](DiskList& d) { d[1]->allStorages->erase(d[1]->allStorages->begin() + 1); });
  ASSERT_TRUE(servedGone.outcome.changed);
  std::shared_ptr<DiskItem> disk = servedGone.copy->_pDiskManager.GetDiskItemById("disk2");
  ASSERT_TRUE(disk);
  ASSERT_EQ(disk->GetAllVolume().count("disk2s2"), 1u);
  EXPECT_EQ(disk->GetAllVolume().at("disk2s2")->GetDevControlType(), DiskItem::kChangeVanished);
  EXPECT_EQ(disk->GetAllVolume().count("disk2s1"), 0u) << "unchanged volumes leave the copy";
  EXPECT_EQ(servedGone.outcome.servedVolumesGone, std::vector<std::string>{"disk2s2"});

  // Position 0 is disk2s1, mounted without the service: a change, but nothing to release.
  Compared plainGone = Compare([](DiskList& d) { d[1]->allStorages->erase(d[1]->allStorages->begin()); });
  EXPECT_TRUE(plainGone.outcome.changed);
  EXPECT_TRUE(plainGone.outcome.servedVolumesGone.empty()) << "only volumes in mount state 2 are released";

  // The last storage is container disk3, which returns to the copy together with its volume
  // disk3s1.
  Compared containerGone = Compare([](DiskList& d) { d[1]->allStorages->pop_back(); });
  ASSERT_TRUE(containerGone.outcome.changed);
  auto marked = containerGone.copy->_pDiskManager.GetDiskItemById("disk2")->GetAllContainer().at("disk3");
  EXPECT_EQ(marked->GetAllVolume().size(), 1u);
}

// The installed record has the service's BitLocker mount at /nfs/x, while the fresh one shows an
// unknown type and no mount point. A lost mount point counts as a change elsewhere; here the
// service's mount state makes the two pass as the same volume.
TEST(DeviceFiltration, BitLockerMountOfTheServiceCountsAsUnchangedWhileMounted) {
  auto installed = Partition("disk2s1", "BitLocker", "/nfs/x");
  auto fresh = Partition("disk2s1", "UnKnown", "");
  auto tree = [](std::shared_ptr<TwkVolumeEntry> v) { return Build(DiskList{Disk("disk2", {v}, true)}); };
  // Set before the tree is built, so that the scanner already sees the service's mount state.
  installed->iMountState = TwkVolumeEntry::kMountedByNfsService;
  std::shared_ptr<DeviceTree> current = tree(installed);
  std::shared_ptr<DeviceTree> copy = tree(fresh)->DeepCopy();
  EXPECT_FALSE(DeviceFiltration::DiskFiltration(*current, *copy).changed);

  // Type and mount point agree on both sides this time, and a change is still reported: the
  // exemption hangs on the mount state, not on the /nfs path.
  auto unmounted = Partition("disk2s1", "BitLocker", "/nfs/x");
  current = tree(unmounted);
  copy = tree(Partition("disk2s1", "BitLocker", "/nfs/x"))->DeepCopy();
  EXPECT_TRUE(DeviceFiltration::DiskFiltration(*current, *copy).changed) << "mount state 1 is not the service's";
}
