#include "LogicalLayer/DeviceModule/DiskManager.h"

#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/NodeLookup.h"

void DiskManager::AddDiskItem(std::shared_ptr<DiskItem> item, const std::string& identifier) {
  _pMutDictDiskItem[identifier] = std::move(item);
}

void DiskManager::DelDiskItemById(const std::string& identifier) { _pMutDictDiskItem.erase(identifier); }

std::shared_ptr<DiskItem> DiskManager::GetDiskItemById(const std::string& identifier) const {
  return FindNodeById(_pMutDictDiskItem, identifier);
}

void DiskManager::Copy(const DiskManager& source, ContainerManger& containerMgr, VolumeManager& volumeMgr) {
  for (const auto& [key, sourceDisk] : source._pMutDictDiskItem) {
    auto disk = std::make_shared<DiskItem>();
    disk->Init(sourceDisk->GetBaseInfo());
    disk->Copy(*sourceDisk, containerMgr, volumeMgr);
    AddDiskItem(disk, disk->GetIdentifier().value_or(std::string()));
  }
}
