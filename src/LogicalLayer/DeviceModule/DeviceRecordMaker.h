// DeviceRecordMaker: turns a device tree into the records the interface
// receives.
//
// Hides what the interface must not offer (volumes named "Other", the role
// volumes of the running system's disk, EFI system partitions), names every
// APFS container after its shown volumes, marks the running system's System
// and Data volumes, works out the space a quota volume may use, words an MBR
// scheme as "Master Boot Record" and asks the BitLocker engine for the
// details of BitLocker partitions.
//
// Every call makes new records that share nothing with the tree; each record
// owns a copy of its node's feature list. Takes no lock and keeps no state:
// call it on a tree that no other thread changes (an installed tree never
// changes). The detector is called once or twice per BitLocker partition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/DiskManager.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"
#include "LogicalLayer/UIDiskEntry.h"

class DeviceRecordMaker {
 public:
  explicit DeviceRecordMaker(BitLockerDetector& bitLocker) : m_bitLocker(bitLocker) {}

  // Sorted by display index; empty for an empty manager.
  std::vector<UIDiskEntry> GetAllDiskInfoByMgr(const DiskManager& disks) const;

  // The disk's own fields, with empty container and volume lists.
  static UIDiskEntry MakeDiskEntry(const DiskItem& disk);
  // The role marks a role volume ("Preboot", "Recovery", "VM", "Installer",
  // "Backup", "System", "Data", "Update", "xART", "Hardware", "Sidecar",
  // "Enterprise"). The file system and mount point are not looked at.
  static bool FsFiltration(const std::optional<std::string>& role, const std::optional<std::string>& filesystem,
                           const std::optional<std::string>& mountPoint);
  // An EFI system partition: named "EFI", "MS-DOS" file system, content "EFI".
  static bool ExternalDiskFiltration(const VolumeItem& volume);
  static std::optional<std::string> ConvertPartitionMap(const std::optional<std::string>& partitionMap);
  // 12 mounted, 13 mounted through the NTFS write service, 14 not mounted, 0 otherwise.
  static int32_t MountStatus(int32_t mountState);

 private:
  struct VolumeSortInfo {
    uint64_t u32Index = 0;
    std::string name;
  };

  UIDiskEntry MakeDisk(const DiskItem& disk) const;
  void AddContainers(const DiskItem& disk, UIDiskEntry& entry) const;
  void AddPartitions(const DiskItem& disk, UIDiskEntry& entry) const;
  static UIVolumeEntry MakeVolume(const VolumeItem& volume, const DiskItem& disk);
  static void ApplyQuota(const VolumeItem& volume, UIVolumeEntry& entry);
  static bool Shown(const VolumeItem& volume, bool runningSystemDisk, bool& isOsPartition);
  static std::string JoinNames(std::vector<VolumeSortInfo> names);

  BitLockerDetector& m_bitLocker;
};
