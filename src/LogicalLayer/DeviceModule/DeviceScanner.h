// DeviceScanner: the full scan that turns the enumerator's disk records into
// a new device tree.
//
// Numbers the nodes for display (disks by their place in the list, storages
// by their place among their disk's storages, every storage counted), sets
// the disk flags the feature lists need, lowers the container sizes of each
// container's volume records by the volumes' reserves, asks the NTFS write
// service where BitLocker partitions are mounted and what their decrypted
// file systems hold, and records one partition record per container and
// partition.
//
// The records handed in become the tree's: the scan writes container sizes
// and, for served BitLocker partitions, mount state, mount point and sizes
// into them. A scanner is used by one thread; the tree it makes is private to
// that thread until installed. It takes no lock and calls the NTFS write
// service and the BitLocker detector (through the rules) directly.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "LogicalLayer/DeviceModule/DeviceTree.h"
#include "FuncLayer/LibDevMan/ocsPartitionInfo.h"

class UiFunc;

class DeviceScanner {
 public:
  using DiskRecords = std::vector<std::shared_ptr<TwkDiskEntry>>;
  using PartitionList = std::vector<ocsPartitionInfo>;
  using DevPartitions = std::map<std::string, std::shared_ptr<const PartitionList>>;

  struct Result {
    std::shared_ptr<DeviceTree> tree;                 // never null; no disk when none was listed
    std::optional<DevPartitions> partitions;          // absent when the enumerator answered absent
    std::optional<std::string> runningOSVolume;       // the volume mounted at "/", when one was met
  };

  DeviceScanner(const UiFunc& rules, TwkNfsService& nfs) : m_rules(rules), m_nfs(nfs) {}

  Result GetAllDevByUtil(const std::optional<DiskRecords>& disks);

  // "Mac", "HFS", "APFS", "JHFS" or "UDF" in the name, case-sensitive.
  static bool IsHasMacSystem(const std::optional<std::string>& filesystemName);
  // The partition record of a container (type "container", used size 0)
  // and of a partition (type its file system).
  static ocsPartitionInfo ContainerPartition(const TwkContainerEntry& record);
  static ocsPartitionInfo VolumePartition(const TwkVolumeEntry& record);

 private:
  struct DiskScan {
    std::shared_ptr<DiskItem> node;
    PartitionList partitions;
    int64_t usedSize = 0;
  };

  void AddDisk(const std::shared_ptr<TwkDiskEntry>& record, uint32_t index, Result& result);
  void AddContainer(const std::shared_ptr<TwkContainerEntry>& record, uint32_t position, DiskScan& disk,
                    Result& result);
  void AddPartition(const std::shared_ptr<TwkVolumeEntry>& record, uint32_t position, DiskScan& disk,
                    Result& result);
  void TakeServedMount(TwkVolumeEntry& record);

  const UiFunc& m_rules;
  TwkNfsService& m_nfs;
};
