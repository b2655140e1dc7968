/*
 * Default-constructs the disk, volume and container records and checks the values they start with,
 * with no fixture or tool involved.
 */
#include <gtest/gtest.h>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"

namespace {

// A std::optional without a value is unequal to every string, so equality with kEmpty tells
// present and empty from absent.
const std::string kEmpty;

TEST(StorageRecords, NewRecordsHoldTheirInitialValues) {
  TwkDiskEntry disk;
  EXPECT_EQ(disk.stType, TwkStorageEntry::kWholeDisk);
  for (const auto* text : {&disk.diskIdentifier, &disk.diskName, &disk.devNode, &disk.busProtocol,
                           &disk.smartStatus, &disk.diskType, &disk.partionMap})
    EXPECT_EQ(*text, kEmpty);  // present and empty, not absent
  EXPECT_EQ(disk.diskSize + disk.blockSize + disk.iRpm, 0);
  EXPECT_FALSE(disk.isExternal);
  EXPECT_FALSE(disk.allStorages.has_value());
  EXPECT_FALSE(disk.supportFileSystems.has_value());

  TwkVolumeEntry volume;
  EXPECT_EQ(volume.stType, TwkStorageEntry::kVolume);
  EXPECT_TRUE(volume.bInternal);
  EXPECT_EQ(volume.volumeUuid, kEmpty);
  EXPECT_EQ(volume.roleName, kEmpty);
  EXPECT_EQ(volume.iMountState, TwkVolumeEntry::kNotMounted);

  // Unlike the disk record above, whose identifier starts as empty text, a container starts with
  // no identifier at all, so has_value() gives different answers for the two.
  TwkContainerEntry container;
  EXPECT_EQ(container.stType, TwkStorageEntry::kContainer);
  EXPECT_FALSE(container.diskIdentifier.has_value());
  EXPECT_FALSE(container.containerName.has_value());
  EXPECT_FALSE(container.parentIdentifier.has_value());
  EXPECT_EQ(container.partionMap, kEmpty);
  EXPECT_TRUE(container.volumeList.empty());
  EXPECT_FALSE(container.allStorages.has_value());
}

}  // namespace
