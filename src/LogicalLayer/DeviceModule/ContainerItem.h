// ContainerItem: the node of one APFS container in the device tree.
//
// Wraps the container's record and holds the container's volume nodes by
// identifier; its link to the disk that holds it is weak (see DiskItem for
// ownership and threads).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"

class DiskItem;
class VolumeItem;
class VolumeManager;

class ContainerItem : public std::enable_shared_from_this<ContainerItem> {
 public:
  using VolumeMap = std::map<std::string, std::shared_ptr<VolumeItem>>;

  // Stores the record and the parent link; empty volume map. The index and the
  // change type keep their values.
  void Init(std::shared_ptr<TwkContainerEntry> entry, const std::shared_ptr<DiskItem>& parent);
  // Deep copy of `source`'s index and volumes (not its change type) into this
  // fresh node; the new volume nodes are registered in `volumeMgr` too.
  void Copy(const ContainerItem& source, VolumeManager& volumeMgr);
  void Uninit();

  void SetIndex(uint32_t index) { _u32Index = index; }
  uint32_t GetIndex() const { return _u32Index; }
  void SetControlType(int32_t type) { _controlType = type; }

  void AddVolumeItem(std::shared_ptr<VolumeItem> item, const std::string& identifier);
  void DelVolumeItemById(const std::string& identifier);
  VolumeMap GetAllVolume() const { return _pMutDictVolumeItem; }  // a copy, the same nodes
  bool IsEmpty() const { return _pMutDictVolumeItem.empty(); }

  std::optional<std::string> GetIdentifier() const;
  const std::shared_ptr<TwkContainerEntry>& GetBaseInfo() const { return _pContainerEntry; }
  // The disk that holds the container; null once that node is gone.
  std::shared_ptr<DiskItem> GetParent() const { return _pParent.lock(); }

 private:
  std::shared_ptr<TwkContainerEntry> _pContainerEntry;
  uint32_t _u32Index = 0;
  VolumeMap _pMutDictVolumeItem;
  int32_t _controlType = 0;
  std::weak_ptr<DiskItem> _pParent;
};
