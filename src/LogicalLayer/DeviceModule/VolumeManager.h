// VolumeManager: the volume nodes of one device tree, by identifier (see
// DiskManager).
#pragma once

#include <map>
#include <memory>
#include <string>

class VolumeItem;

class VolumeManager {
 public:
  using VolumeMap = std::map<std::string, std::shared_ptr<VolumeItem>>;

  void Init() { _pMutDictVolumeItem.clear(); }
  void AddVolumeItem(std::shared_ptr<VolumeItem> item, const std::string& identifier);
  void DelVolumeItemById(const std::string& identifier);
  // Null unless the stored node's record carries the same identifier.
  std::shared_ptr<VolumeItem> GetVolumeItemById(const std::string& identifier) const;
  // The map itself; valid as long as the manager and unchanged.
  const VolumeMap& GetAllVolumeItem() const { return _pMutDictVolumeItem; }

 private:
  VolumeMap _pMutDictVolumeItem;
};
