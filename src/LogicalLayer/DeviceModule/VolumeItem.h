// VolumeItem: the node of one volume in the device tree, lying directly on a
// disk (a partition) or inside an APFS container.
//
// Wraps the volume's record and adds display index, sub-index, change type,
// BitLocker flag and feature list. Its link to the disk or container that
// holds it is weak (see DiskItem for ownership and threads).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"

class ContainerItem;
class DiskItem;
class UiFunc;

class VolumeItem {
 public:
  // Index and sub-index 0, record and parent link stored, no BitLocker, empty
  // feature list. The change type keeps its value.
  void Init(std::shared_ptr<TwkVolumeEntry> entry, const std::shared_ptr<DiskItem>& parent);
  void Init(std::shared_ptr<TwkVolumeEntry> entry, const std::shared_ptr<ContainerItem>& parent);
  void SetEntry(std::shared_ptr<TwkVolumeEntry> entry) { _pVolumeEntry = std::move(entry); }
  // Copies index, sub-index, BitLocker flag, change type and feature list.
  void Copy(const VolumeItem& source);
  // A new node over `source`'s record, held by `parent`, with `source`'s state.
  static std::shared_ptr<VolumeItem> CopyOf(const VolumeItem& source, const std::shared_ptr<DiskItem>& parent);
  static std::shared_ptr<VolumeItem> CopyOf(const VolumeItem& source, const std::shared_ptr<ContainerItem>& parent);
  void Uninit();

  void SetIndex(uint32_t index) { _u32Index = index; }
  uint32_t GetIndex() const { return _u32Index; }
  void SetSubIndex(uint32_t index) { _u32SubIndex = index; }
  uint32_t GetSubIndex() const { return _u32SubIndex; }
  void SetDevControlType(int32_t type) { _controlType = type; }
  int32_t GetDevControlType() const { return _controlType; }
  // The record's parentType: 0 the parent is a disk, 1 a container.
  void SetParentType(int32_t type);
  int32_t GetParentType() const;

  bool HasBitLocker() const { return _bIsBitLocker; }
  // FAT32: the name contains "FAT32" and not "ExFAT", both case-sensitive.
  bool GetFatFlag() const;
  // Appends 9 (FAT32), 7 (BitLocker, never asked for APFS or HFS) and 11
  // (NTFS) as they apply, and sets the BitLocker flag. Call once.
  void BuiltFuncList(const UiFunc& rules);
  void BuiltFuncList();
  const std::vector<int32_t>& GetFuncList() const { return _pFuncList; }

  const std::shared_ptr<TwkVolumeEntry>& GetBaseInfo() const { return _pVolumeEntry; }
  // The holding node, null when it is of the other kind or gone.
  std::shared_ptr<DiskItem> GetParentDisk() const { return _pParentDisk.lock(); }
  std::shared_ptr<ContainerItem> GetParentContainer() const { return _pParentContainer.lock(); }

  std::optional<std::string> GetIdentifier() const;
  std::optional<std::string> GetVolumeName() const;
  std::optional<std::string> GetRole() const;
  std::optional<std::string> GetFilesystemName() const;
  std::optional<std::string> GetVolumeUuid() const;
  std::optional<std::string> GetDiskUuid() const;
  std::optional<std::string> GetMountPoint() const;
  std::optional<std::string> GetContent() const;
  int64_t GetDiskSize() const;
  int64_t GetQuotaSize() const;
  int64_t GetReserveSize() const;
  int64_t GetTotalSize() const;
  int64_t GetUsedSize() const;
  int64_t GetContainerTotalSize() const;
  int64_t GetContainerUsedSize() const;
  int32_t GetBlockSize() const;
  bool GetBLocked() const;
  bool GetWriteAble() const;

 private:
  void InitState(std::shared_ptr<TwkVolumeEntry> entry);

  std::shared_ptr<TwkVolumeEntry> _pVolumeEntry;
  uint32_t _u32Index = 0;
  uint32_t _u32SubIndex = 0;
  int32_t _controlType = 0;
  std::vector<int32_t> _pFuncList;
  bool _bIsBitLocker = false;
  // The holding node: exactly one of the two is set by Init.
  std::weak_ptr<DiskItem> _pParentDisk;
  std::weak_ptr<ContainerItem> _pParentContainer;
};
