// TwkVolumeEntry: the record of one volume (a partition of a whole disk or a
// volume of an APFS container), read from the disk tool's information.
#pragma once

#include <optional>
#include <string>

#include "FuncLayer/LibDevMan/TwkStorageEntry.h"

class TwkVolumeEntry : public TwkStorageEntry {
 public:
  // Mount states of iMountState.
  static constexpr int32_t kNotMounted = 0;
  static constexpr int32_t kMounted = 1;
  static constexpr int32_t kMountedByNfsService = 2;  // served read-write by the NTFS write service

  TwkVolumeEntry() : TwkStorageEntry(kVolume) {}

  std::optional<std::string> diskIdentifier = std::string();    // "DeviceIdentifier", such as disk2s1
  std::optional<std::string> parentIdentifier = std::string();  // "ParentWholeDisk"
  int32_t parentType = 0;                                       // 0 partition of a disk, 1 volume of a container
  bool bInternal = true;                                        // "Internal"
  bool bEncrypted = false;                                      // "FileVault"
  std::optional<std::string> volumeUuid = std::string();        // "VolumeUUID"
  std::optional<std::string> diskUuid = std::string();          // "DiskUUID", the partition's UUID
  std::optional<std::string> volumeName = std::string();        // "VolumeName"
  std::optional<std::string> mountPoint = std::string();        // "MountPoint"
  std::optional<std::string> filesystemName = std::string();    // "FilesystemUserVisibleName"
  std::optional<std::string> content = std::string();           // "Content", the partition type text
  int64_t diskSize = 0;                                         // "Size", of the partition
  int64_t totalSize = 0;                                        // "TotalSize", of the file system
  int64_t freeSize = 0;                                         // "FreeSpace"
  int64_t usedSize = 0;                                         // "CapacityInUse"
  int64_t quotaSize = 0;                                        // APFS quota
  int64_t reservedSize = 0;                                     // APFS reserve
  int64_t containerTotalSize = 0;
  int64_t containerUsedSize = 0;
  int32_t blockSize = 0;                                        // "VolumeAllocationBlockSize"
  bool IsOsInside = false;                                      // one of the running system's volumes
  bool IsWriteAble = false;                                     // the information holds "Writable"
  std::optional<std::string> roleName = std::string();          // first APFS role
  bool isQuota = false;
  int32_t iMountState = kNotMounted;
  int64_t partionOffset = 0;                                    // "PartitionMapPartitionOffset"
};
