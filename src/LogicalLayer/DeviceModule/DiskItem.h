// DiskItem: the node of one whole disk in the device tree.
//
// Wraps the disk's record (shared with the enumerator and with any deep copy
// of the tree) and adds the model's own state: display index, flags, change
// type, used size and feature list. It holds its APFS containers and the
// volumes lying directly on it by identifier; volumes inside its containers
// are held by the container nodes.
//
// Ownership: nodes live in std::shared_ptr (make them with std::make_shared).
// A tree's managers and parent nodes share the children; links back to a
// parent are weak, so a node never keeps its parent alive and a vanished
// parent reads as null, never as a dangling link.
//
// Threads: no lock of its own. A tree being built belongs to the thread that
// builds it; an installed tree is read and changed under the device model's
// lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "LogicalLayer/UIFileSystemInfo.h"

class ContainerItem;
class ContainerManger;
class UiFunc;
class VolumeItem;
class VolumeManager;

class DiskItem : public std::enable_shared_from_this<DiskItem> {
 public:
  using ContainerMap = std::map<std::string, std::shared_ptr<ContainerItem>>;
  using VolumeMap = std::map<std::string, std::shared_ptr<VolumeItem>>;

  // Change types of a node.
  static constexpr int32_t kChangeNew = 0;       // a new container or volume node
  static constexpr int32_t kChangeVanished = 1;  // set by the change detection
  static constexpr int32_t kChangeNewDisk = 2;   // a new disk node

  // Stores the record, change type 2, no Mac system, no NTFS service, empty
  // children and feature list. Other fields (the index) keep their values.
  void Init(std::shared_ptr<TwkDiskEntry> entry);
  // Deep copy of `source` into this fresh node: new child nodes registered in
  // the target managers too, the same records.
  void Copy(const DiskItem& source, ContainerManger& containerMgr, VolumeManager& volumeMgr);
  void Uninit();

  void SetIndex(uint32_t index) { _u32Index = index; }
  uint32_t GetIndex() const { return _u32Index; }
  void SetControlType(int32_t type) { _controlType = type; }
  int32_t GetDevControlType() const { return _controlType; }
  bool IsHasMacSystem() const { return _hasMacSystem; }
  void SetHasMacSystem(bool value) { _hasMacSystem = value; }
  void SetIsRunningSystem(bool value) { _isRunningSystem = value; }
  bool GetIsRunningSystem() const { return _isRunningSystem; }
  void SetHasNFSRunning(bool value) { _hasNFSRunning = value; }
  bool GetHasNFSRunning() const { return _hasNFSRunning; }
  void setHasBitLocker(bool value) { _hasBitLocker = value; }
  bool getHasBitLocker() const { return _hasBitLocker; }
  void SetUsedSize(uint64_t bytes) { _usedSize = bytes; }
  uint64_t GetUsedSize() const { return _usedSize; }

  // Add replaces any node stored under the identifier; Del of a missing
  // identifier does nothing; GetAll answers a copy of the map (same nodes).
  void AddContainerItem(std::shared_ptr<ContainerItem> item, const std::string& identifier);
  void DelContainerItemById(const std::string& identifier);
  ContainerMap GetAllContainer() const { return _pMutDictContainerItem; }
  void AddVolumeItem(std::shared_ptr<VolumeItem> item, const std::string& identifier);
  void DelVolumeItemById(const std::string& identifier);
  VolumeMap GetAllVolume() const { return _pMutDictVolumeItem; }

  // Identifiers of the containers' volumes, then of the disk's own volumes.
  std::vector<std::string> GetAllVolumeId() const;
  // Display index of a volume lying directly on the disk; 0 when none matches.
  uint32_t GetVolumeNum(const std::string& volumeIdentifier) const;
  bool IsEmpty() const { return _pMutDictContainerItem.empty() && _pMutDictVolumeItem.empty(); }
  // The file systems the disk accepts; for a name containing "apfs" (any
  // case), only the APFS personalities.
  std::vector<UIFileSystemInfo> GetSupportFileSystems(const std::optional<std::string>& filesystemName) const;

  // Appends the disk's features (1 or 2, 8 for an MBR map, 10, 5); call once,
  // after the running-system flag is final.
  void BuiltFuncList(const UiFunc& rules);
  void BuiltFuncList();
  const std::vector<int32_t>& GetFuncList() const { return _pFuncList; }

  const std::shared_ptr<TwkDiskEntry>& GetBaseInfo() const { return _pDiskEntry; }
  std::optional<std::string> GetIdentifier() const;
  std::optional<std::string> GetDiskName() const;
  std::optional<std::string> GetDevNode() const;
  std::optional<std::string> GetBusProtocol() const;
  std::optional<std::string> GetSmartStatus() const;
  std::optional<std::string> GetDiskType() const;
  std::optional<std::string> GetPartionMap() const;
  int64_t GetDiskSize() const;
  int32_t GetBlockSize() const;
  bool IsExternal() const;

 private:
  std::shared_ptr<TwkDiskEntry> _pDiskEntry;
  uint64_t _usedSize = 0;
  bool _isRunningSystem = false;
  bool _hasNFSRunning = false;
  bool _hasBitLocker = false;
  uint32_t _u32Index = 0;
  ContainerMap _pMutDictContainerItem;
  VolumeMap _pMutDictVolumeItem;
  int32_t _controlType = 0;
  bool _hasMacSystem = false;
  std::vector<int32_t> _pFuncList;
};
