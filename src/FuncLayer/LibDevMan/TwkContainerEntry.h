// TwkContainerEntry: the record of one APFS container, read from the disk
// tool's listing. Unlike the other records its texts start absent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkStorageEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"

class TwkContainerEntry : public TwkStorageEntry {
 public:
  TwkContainerEntry() : TwkStorageEntry(kContainer) {}

  std::optional<std::string> diskIdentifier;    // the container's own "DeviceIdentifier"
  std::optional<std::string> containerName;     // "VolumeName", else "AppleAPFSMedia"
  std::optional<std::string> parentIdentifier;  // the whole disk that holds the physical store
  int32_t parentType = 0;                       // 0: a whole disk
  std::vector<std::string> volumeList;          // identifiers of its volumes, in listing order
  int64_t partionOffset = 0;                    // "PartitionMapPartitionOffset"
  int64_t totalSize = 0;                        // "TotalSize"
  std::optional<std::string> partionMap = std::string();
  // The records of its volumes; filled by the full scan.
  std::optional<std::vector<std::shared_ptr<TwkVolumeEntry>>> allStorages;
};
