// The volumes a speed test may run on, read from the demo machine.
#include <gtest/gtest.h>

#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"
#include "support/MacsimMachine.h"

namespace {

TEST(DiskPerfVolumeList, DemoMachineVolumesInternalFirst) {
  vctest::MacsimMachine machine;
  const auto list = DiskPerfCore::getDiskListForDiskPerfDetect();
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  // An entry without a name shows up as ? in the comparison instead of going unnoticed.
  for (const DiskPerfEntry& e : *list) names.push_back(e.volumeName.value_or("?"));
  // No system volume, Preboot, Recovery, VM or EFI.
  EXPECT_EQ(names, (std::vector<std::string>{"Macintosh HD - Data", "WINDATA", "Photos 2024", "Windows Data", "STICK",
                                             "USB DRIVE", "CAMERA", "Untitled"}));
  const DiskPerfEntry& data = list->front();
  EXPECT_FALSE(data.isExternal);
  // The volume belongs to the APFS container disk1, whose storage is the physical disk0, so the
  // physical identifier cannot be had by cutting the slice off disk1s2.
  EXPECT_EQ(data.phydiskIdentifier, "disk0");
  EXPECT_EQ(data.diskIdentifer, "disk1s2");
  const DiskPerfEntry& photos = (*list)[2];
  EXPECT_TRUE(photos.isExternal);
  EXPECT_EQ(photos.phydiskIdentifier, "disk2");
  EXPECT_GT(photos.volumeSize, 0);
  EXPECT_EQ(photos.moutPointPath, machine.path("Volumes/Photos 2024"));
  EXPECT_EQ(photos.decrptPwd, "");
}

TEST(DiskPerfVolumeList, FilteredNamesAndTheRunningSystem) {
  auto volume = [](const char* name, const char* mountPoint) {
    TwkVolumeEntry v;
    v.volumeName = name;
    v.mountPoint = mountPoint;
    return v;
  };
  // A null entry counts as filtered out.
  EXPECT_TRUE(DiskPerfCore::isFilterDisk(nullptr));
  for (const char* hidden : {"Preboot", "Recovery", "VM", "EFI", "xART", "iSCPreboot", "Hardware", "Update"}) {
    auto v = volume(hidden, "/Volumes/x");
    EXPECT_TRUE(DiskPerfCore::isFilterDisk(&v)) << hidden;
  }
  // The comparison minds letter case: a user's volume called preboot stays in the list.
  auto lower = volume("preboot", "/Volumes/preboot");
  EXPECT_FALSE(DiskPerfCore::isFilterDisk(&lower));
  // The mount point / hides a volume whatever its name is, since that is the running system.
  auto system = volume("Anything", "/");
  EXPECT_TRUE(DiskPerfCore::isFilterDisk(&system));
}

TEST(DiskPerfVolumeList, NoDisksIsNoList) {
  vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
  // With no disks the result has no value at all, so callers must test it before using it as a
  // list.
  EXPECT_FALSE(DiskPerfCore::getDiskListForDiskPerfDetect());
}

}  // namespace
