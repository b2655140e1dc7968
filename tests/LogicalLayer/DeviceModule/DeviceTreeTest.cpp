/*
 * Builds a small device tree by hand, without a scan, and checks lookup, deletion, supported file
 * systems, feature lists and deep copies. Parents hold their children and children refer back
 * without keeping the parent alive; three managers index the same nodes by identifier. Tree sets
 * up that structure and Copy clones it, so tests can change or destroy one and look at the other.
 * Setup order matters: a parent gets its index and record before its children are added.
 */
#include <gtest/gtest.h>

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/ContainerManger.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/DiskManager.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"
#include "LogicalLayer/DeviceModule/VolumeManager.h"
#include "LogicalLayer/UIVolumeEntry.h"

namespace {

std::shared_ptr<TwkVolumeEntry> VolumeRecord(const std::string& id, std::optional<std::string> fs) {
  auto v = std::make_shared<TwkVolumeEntry>();
  v->diskIdentifier = id;
  v->filesystemName = std::move(fs);
  return v;
}

std::shared_ptr<const TwkFileSystemInfo> Fs(const std::string& name, const std::string& personality) {
  auto fs = std::make_shared<TwkFileSystemInfo>();
  fs->fsUserVisibleName = name;
  fs->fsPersonality = personality;
  // Derived from the visible name, so "APFS (Encrypted)" is the one entry in this tree with the
  // flag set.
  fs->isEncrypted = name.find("Encrypted") != std::string::npos;
  return fs;
}

// disk2: partition disk2s1 (index 1), container disk3 (index 2) with volumes
// disk3s1 and disk3s2, partition disk2s3 (index 3).
struct Tree {
  // Flat indexes over the whole tree; disk and container are kept as well for direct access to the
  // parents.
  DiskManager disks;
  ContainerManger containers;
  VolumeManager volumes;
  std::shared_ptr<DiskItem> disk;
  std::shared_ptr<ContainerItem> container;

  Tree() {
    auto record = std::make_shared<TwkDiskEntry>();
    record->diskIdentifier = "disk2";
    record->partionMap = "GUID_partition_scheme";
    record->supportFileSystems = std::vector<std::shared_ptr<const TwkFileSystemInfo>>{
        Fs("APFS", "APFS"), Fs("APFS (Encrypted)", "APFS"), Fs("Mac OS Extended (Journaled)", "JHFS+"),
        Fs("APFS (Case-sensitive)", "APFSX"), Fs("ExFAT", "ExFAT")};
    disk = std::make_shared<DiskItem>();
    disk->SetIndex(1);
    disk->Init(record);
    disks.AddDiskItem(disk, "disk2");
    AddPartition("disk2s1", "MS-DOS (FAT32)", 1);
    auto containerRecord = std::make_shared<TwkContainerEntry>();
    containerRecord->diskIdentifier = "disk3";
    container = std::make_shared<ContainerItem>();
    // Set before any volume is added, because AddContainerVolume copies this index into each of
    // them.
    container->SetIndex(2);
    container->Init(containerRecord, disk);
    disk->AddContainerItem(container, "disk3");
    containers.AddContainerItem(container, "disk3");
    AddContainerVolume("disk3s1", 1);
    AddContainerVolume("disk3s2", 2);
    AddPartition("disk2s3", "Windows NT File System (NTFS)", 3);
    disk->SetUsedSize(4096);
    // Called once only: each call appends to the list, so a second would double it.
    disk->BuiltFuncList();
  }

  void AddPartition(const std::string& id, const std::string& fs, uint32_t index) {
    auto volume = std::make_shared<VolumeItem>();
    volume->Init(VolumeRecord(id, fs), disk);
    volume->BuiltFuncList();
    volume->SetIndex(index);
    volume->SetParentType(0);
    // Registered twice: the disk needs the volume for walks and counts, the manager for lookup by
    // identifier.
    disk->AddVolumeItem(volume, id);
    volumes.AddVolumeItem(volume, id);
  }

  void AddContainerVolume(const std::string& id, uint32_t subIndex) {
    auto volume = std::make_shared<VolumeItem>();
    volume->Init(VolumeRecord(id, "APFS"), container);
    volume->BuiltFuncList();
    volume->SetIndex(container->GetIndex());
    volume->SetSubIndex(subIndex);
    volume->SetParentType(1);
    // Goes to the container and not to the disk, which is why the disk's own volume search does
    // not find it.
    container->AddVolumeItem(volume, id);
    volumes.AddVolumeItem(volume, id);
  }
};

TEST(DeviceTree, LookupAnswersOnlyANodeWhoseRecordCarriesTheKey) {
  Tree t;
  EXPECT_EQ(t.disks.GetDiskItemById("disk2"), t.disk);
  EXPECT_EQ(t.containers.GetContainerItemById("disk3"), t.container);
  ASSERT_NE(t.volumes.GetVolumeItemById("disk3s2"), nullptr);

  // Registers existing nodes under a second key. The lookups must then fail, because the record
  // inside still carries its first identifier.
  t.disks.AddDiskItem(t.disk, "disk9");
  t.containers.AddContainerItem(t.container, "disk8");
  t.volumes.AddVolumeItem(t.volumes.GetVolumeItemById("disk2s1"), "disk7s1");
  EXPECT_EQ(t.disks.GetDiskItemById("disk9"), nullptr);
  EXPECT_EQ(t.containers.GetContainerItemById("disk8"), nullptr);
  EXPECT_EQ(t.volumes.GetVolumeItemById("disk7s1"), nullptr);
  EXPECT_EQ(t.disks.GetDiskItemById("Disk2"), nullptr);  // exact text
}

TEST(DeviceTree, VolumeNumberAndIdentifiersOfADisk) {
  Tree t;
  EXPECT_EQ(t.disk->GetVolumeNum("disk2s3"), 3u);
  EXPECT_EQ(t.disk->GetVolumeNum("disk3s1"), 0u);  // inside a container: not searched
  EXPECT_EQ(t.disk->GetVolumeNum("disk5s1"), 0u);
  // Volumes in containers come first, then the disk's own partitions, whatever their index.
  EXPECT_EQ(t.disk->GetAllVolumeId(), (std::vector<std::string>{"disk3s1", "disk3s2", "disk2s1", "disk2s3"}));
}

TEST(DeviceTree, EmptinessCountsContainersAndVolumes) {
  Tree t;
  t.disk->DelVolumeItemById("disk2s1");
  t.disk->DelVolumeItemById("disk2s3");
  // Both partitions are gone, but a container is still attached, and that counts.
  EXPECT_FALSE(t.disk->IsEmpty());
  t.container->DelVolumeItemById("disk3s1");
  t.container->DelVolumeItemById("disk3s2");
  EXPECT_TRUE(t.container->IsEmpty());
  t.disk->DelContainerItemById("disk3");
  EXPECT_TRUE(t.disk->IsEmpty());
}

struct FsCase {
  std::optional<std::string> volumeFs;
  std::vector<std::string> names;
};

// GoogleTest finds this by argument type and uses it to print a parameter, so a failing case shows
// its file system name.
void PrintTo(const FsCase& c, std::ostream* os) { *os << c.volumeFs.value_or("(absent)"); }

class SupportFileSystems : public ::testing::TestWithParam<FsCase> {};

// The test for APFS ignores case and accepts longer names: "apfs" and "APFS (Encrypted)" both cut
// the five entries to three. HFS+, ExFAT and an absent name keep all five.
TEST_P(SupportFileSystems, AnApfsVolumeIsOfferedOnlyApfs) {
  Tree t;
  std::vector<std::string> names;
  for (const UIFileSystemInfo& fs : t.disk->GetSupportFileSystems(GetParam().volumeFs))
    names.push_back(fs.fsUserVisibleName.value_or("?"));
  EXPECT_EQ(names, GetParam().names);
}

const std::vector<std::string> kAll = {"APFS", "APFS (Encrypted)", "Mac OS Extended (Journaled)",
                                       "APFS (Case-sensitive)", "ExFAT"};
const std::vector<std::string> kApfs = {"APFS", "APFS (Encrypted)", "APFS (Case-sensitive)"};

INSTANTIATE_TEST_SUITE_P(DeviceTree, SupportFileSystems,
                         ::testing::Values(FsCase{"APFS", kApfs}, FsCase{"apfs", kApfs},
                                           FsCase{"APFS (Encrypted)", kApfs}, FsCase{"HFS+", kAll},
                                           FsCase{"ExFAT", kAll}, FsCase{std::nullopt, kAll}));

TEST(DeviceTree, SupportFileSystemsCarryTheEncryptedFlag) {
  Tree t;
  std::vector<UIFileSystemInfo> all = t.disk->GetSupportFileSystems(std::nullopt);
  // Stops here on a short list, since the checks below index into it.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_TRUE(all[1].isEncrypted);
  EXPECT_EQ(all[3].fsPersonality, "APFSX");
}

TEST(DeviceTree, FatFlagIsCaseSensitiveFat32WithoutExFat) {
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {"MS-DOS (FAT32)", true}, {"FAT32", true},         {"ExFAT", false},         {"MS-DOS FAT16", false},
      {"fat32", false},         {"FAT32 ExFAT", false}, {std::nullopt, false}};
  for (const auto& [fs, expected] : cases) {
    VolumeItem volume;
    // Init accepts a disk or a container as parent, so the empty pointer has to name its type. The
    // flag needs no parent, only the record.
    volume.Init(VolumeRecord("disk4s1", fs), std::shared_ptr<DiskItem>());
    EXPECT_EQ(volume.GetFatFlag(), expected) << fs.value_or("(absent)");
  }
}

// ---- deep copy ----

struct Copy {
  DiskManager disks;
  ContainerManger containers;
  VolumeManager volumes;
  // Copying the disk manager also fills the other two, so one call clones the whole tree and its
  // indexes.
  explicit Copy(const Tree& t) { disks.Copy(t.disks, containers, volumes); }
};

TEST(DeviceTree, DeepCopyHasNewNodesOverTheSameRecords) {
  Tree t;
  // Set after the tree is built, to show that the copy carries the current state and not just what
  // Init produced.
  t.disk->SetIsRunningSystem(true);
  t.disk->SetControlType(DiskItem::kChangeVanished);
  Copy c(t);
  std::shared_ptr<DiskItem> disk = c.disks.GetDiskItemById("disk2");
  ASSERT_NE(disk, nullptr);
  EXPECT_NE(disk, t.disk);
  // The nodes are new but the record is shared, so a change to the record itself would show in
  // both trees.
  EXPECT_EQ(disk->GetBaseInfo(), t.disk->GetBaseInfo());
  // The list is carried over as it was, with three entries and not six.
  EXPECT_EQ(disk->GetFuncList(), (std::vector<int32_t>{2, 10, 5}));
  EXPECT_EQ(disk->GetIndex(), 1u);
  EXPECT_EQ(disk->GetUsedSize(), 4096u);
  EXPECT_TRUE(disk->GetIsRunningSystem());
  EXPECT_EQ(disk->GetDevControlType(), DiskItem::kChangeVanished);

  std::shared_ptr<ContainerItem> container = c.containers.GetContainerItemById("disk3");
  ASSERT_NE(container, nullptr);
  EXPECT_NE(container, t.container);
  EXPECT_EQ(container->GetParent(), disk);  // links point into the copy
  EXPECT_EQ(container->GetIndex(), 2u);
  // The disk's own list and the manager must hand out the same new node, or changes through one
  // would be missed by the other.
  EXPECT_EQ(disk->GetAllContainer().at("disk3"), container);

  std::shared_ptr<VolumeItem> inContainer = c.volumes.GetVolumeItemById("disk3s2");
  ASSERT_NE(inContainer, nullptr);
  EXPECT_EQ(inContainer->GetParentContainer(), container);
  EXPECT_EQ(inContainer->GetSubIndex(), 2u);
  EXPECT_EQ(inContainer->GetBaseInfo(), t.volumes.GetVolumeItemById("disk3s2")->GetBaseInfo());
  std::shared_ptr<VolumeItem> partition = c.volumes.GetVolumeItemById("disk2s3");
  ASSERT_NE(partition, nullptr);
  EXPECT_EQ(partition->GetParentDisk(), disk);
  EXPECT_EQ(partition->GetIndex(), 3u);
  EXPECT_EQ(partition->GetFuncList(), (std::vector<int32_t>{11}));
}

TEST(DeviceTree, ChangingOrDestroyingTheCopyLeavesTheOriginalUntouched) {
  Tree t;
  std::shared_ptr<VolumeItem> original = t.volumes.GetVolumeItemById("disk2s1");
  {
    Copy c(t);
    std::shared_ptr<DiskItem> disk = c.disks.GetDiskItemById("disk2");
    // Each kind of change is made once on the copy: indexes, feature list, children at both levels
    // and Uninit. The block's end then destroys it.
    disk->SetIndex(7);
    disk->BuiltFuncList();  // appends to the copy's own list
    disk->DelVolumeItemById("disk2s1");
    disk->GetAllContainer().at("disk3")->DelVolumeItemById("disk3s1");
    c.volumes.GetVolumeItemById("disk2s1")->SetIndex(9);
    c.volumes.GetVolumeItemById("disk2s1")->Uninit();
    disk->Uninit();
  }
  EXPECT_EQ(t.disk->GetIndex(), 1u);
  // With a shared list, the extra build above would have left more than three entries here.
  EXPECT_EQ(t.disk->GetFuncList(), (std::vector<int32_t>{2, 10, 5}));
  EXPECT_EQ(t.disk->GetAllVolume().size(), 2u);
  EXPECT_EQ(t.container->GetAllVolume().size(), 2u);
  EXPECT_EQ(original->GetIndex(), 1u);
  EXPECT_EQ(original->GetFuncList(), (std::vector<int32_t>{9}));
  // Uninit on the copied nodes must not cut the parent link of the original.
  EXPECT_EQ(original->GetParentDisk(), t.disk);
}

// The three nodes are kept past the tree's end. They do not keep their parents alive, so a parent
// link has to read as null once its target is gone.
TEST(DeviceTree, ParentLinksOfAVanishedTreeReadAsNull) {
  std::shared_ptr<VolumeItem> inContainer, partition;
  std::shared_ptr<ContainerItem> container;
  {
    Tree t;
    inContainer = t.volumes.GetVolumeItemById("disk3s1");
    partition = t.volumes.GetVolumeItemById("disk2s3");
    container = t.container;
  }
  EXPECT_EQ(partition->GetParentDisk(), nullptr);
  EXPECT_EQ(container->GetParent(), nullptr);
  EXPECT_EQ(inContainer->GetParentContainer(), container);  // still held here
  // Drops the last owner of the container; the volume that refers to it does not count as one.
  container.reset();
  EXPECT_EQ(inContainer->GetParentContainer(), nullptr);
}

TEST(DeviceTree, InterfaceRecordKeepsItsFeatureListWhenTheNodeGoes) {
  UIVolumeEntry record;
  {
    Tree t;
    std::shared_ptr<VolumeItem> node = t.volumes.GetVolumeItemById("disk2s1");
    // The record takes its own copy of the list, so it stays whole after Uninit and after the node
    // is destroyed.
    record.pArrFunc = node->GetFuncList();
    node->Uninit();
  }
  EXPECT_EQ(record.pArrFunc, (std::vector<int32_t>{9}));
}

}  // namespace
