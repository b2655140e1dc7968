// UIVolumeEntry: a volume (partition or APFS volume) as handed to the
// interface. A plain value: the record owns its feature list, so it stays
// whole whatever happens to the device tree it was made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UIVolumeEntry {
  // Values of mountStatus.
  static constexpr int32_t kMounted = 12;
  static constexpr int32_t kMountedByNfsService = 13;
  static constexpr int32_t kNotMounted = 14;

  uint32_t u32Index = 0;     // a container volume: its container's index; a partition: its own
  uint32_t u32SubIndex = 0;  // position in its container, from 1; 0 for a partition
  std::optional<std::string> diskIdentifier;
  bool isOsPartition = false;  // a System or Data volume of the running system's disk
  int32_t mountStatus = 0;
  std::optional<std::string> volumeUuid;
  std::optional<std::string> diskUuid;
  std::optional<std::string> volumeName;
  std::optional<std::string> mountPoint;
  std::optional<std::string> filesystemName;
  std::optional<std::string> role;      // APFS role; absent for a partition
  uint64_t bitLockerProtectorType = 0;  // 0x2 key file, 0x4 recovery password, 0x10 password
  std::optional<std::string> parentName;
  std::optional<std::string> parentIdentifer;
  std::optional<std::string> parentType;  // the whole disk's medium type
  int64_t parentDiskSize = 0;
  int64_t totalSize = 0;
  int64_t usedSize = 0;
  bool bEncrypted = false;
  bool isExternal = false;
  int64_t totalContainerSize = 0;
  int64_t usedContainerSize = 0;
  int32_t blockSize = 0;
  bool isWriteAble = false;
  std::vector<int32_t> pArrFunc;  // feature IDs offered for the volume
  std::optional<std::string> bitLockerVolumeID;
  int32_t type = 0;  // change type of the volume's node
};
