// DiskManager: the disk nodes of one device tree, by identifier.
//
// A tree's three managers (DiskManager, ContainerManger, VolumeManager) are
// made, filled and installed together and share their nodes with the parent
// nodes. No lock of its own (see DiskItem for threads).
#pragma once

#include <map>
#include <memory>
#include <string>

class ContainerManger;
class DiskItem;
class VolumeManager;

class DiskManager {
 public:
  using DiskMap = std::map<std::string, std::shared_ptr<DiskItem>>;

  void Init() { _pMutDictDiskItem.clear(); }
  // Replaces any node stored under the identifier.
  void AddDiskItem(std::shared_ptr<DiskItem> item, const std::string& identifier);
  void DelDiskItemById(const std::string& identifier);
  // The node stored under the identifier, only when its record carries that
  // same identifier; else null.
  std::shared_ptr<DiskItem> GetDiskItemById(const std::string& identifier) const;
  DiskMap GetAllDisk() const { return _pMutDictDiskItem; }  // a copy, the same nodes
  // Adds a deep copy of every disk of `source` (new nodes, the same records);
  // their containers and volumes go into the two target managers as well.
  void Copy(const DiskManager& source, ContainerManger& containerMgr, VolumeManager& volumeMgr);

 private:
  DiskMap _pMutDictDiskItem;
};
