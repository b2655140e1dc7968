// TwkFileSystemTable: the file systems that may be created on a disk.
//
// Every disk offers the four Mac OS Extended file systems, a GUID-partitioned
// disk the four APFS ones before them, and every disk the "other" file
// systems the disk tool lists (neither APFS, nor Mac OS Extended, nor FAT12,
// FAT16 or FAT32) after them. The other file systems are made once per scan
// and shared, unchanged, by the lists of all its disks.
// Stateless; any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkFileSystemInfo.h"
#include "Platform/Plist.h"

class TwkFileSystemTable {
 public:
  using List = std::vector<std::shared_ptr<const TwkFileSystemInfo>>;

  // The other file systems of "diskutil listFilesystems -plist"; absent
  // when the list is.
  static std::optional<List> parseAllFsInfo(const std::optional<vc::PlistValue>& fileSystems);
  // The offer for a partition scheme (the disk's "Content"); an absent or
  // empty scheme counts as "FDisk_partition_scheme".
  static List getSupportFsInfo(const std::optional<std::string>& scheme, const std::optional<List>& others);
};
