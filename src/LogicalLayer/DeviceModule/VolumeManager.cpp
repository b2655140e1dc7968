#include "LogicalLayer/DeviceModule/VolumeManager.h"

#include "LogicalLayer/DeviceModule/NodeLookup.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

void VolumeManager::AddVolumeItem(std::shared_ptr<VolumeItem> item, const std::string& identifier) {
  _pMutDictVolumeItem[identifier] = std::move(item);
}

void VolumeManager::DelVolumeItemById(const std::string& identifier) { _pMutDictVolumeItem.erase(identifier); }

std::shared_ptr<VolumeItem> VolumeManager::GetVolumeItemById(const std::string& identifier) const {
  return FindNodeById(_pMutDictVolumeItem, identifier);
}
