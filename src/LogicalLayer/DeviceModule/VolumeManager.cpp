#include "LogicalLayer/DeviceModule/VolumeManager.h"

#include "LogicalLayer/DeviceModule/VolumeItem.h"

void VolumeManager::AddVolumeItem(std::shared_ptr<VolumeItem> item, const std::string& identifier) {
  _pMutDictVolumeItem[identifier] = std::move(item);
}

void VolumeManager::DelVolumeItemById(const std::string& identifier) { _pMutDictVolumeItem.erase(identifier); }

std::shared_ptr<VolumeItem> VolumeManager::GetVolumeItemById(const std::string& identifier) const {
  auto it = _pMutDictVolumeItem.find(identifier);
  if (it == _pMutDictVolumeItem.end() || !it->second) return nullptr;
  return it->second->GetIdentifier() == identifier ? it->second : nullptr;
}
