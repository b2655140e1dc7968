#include "LogicalLayer/DeviceModule/ContainerManger.h"

#include "LogicalLayer/DeviceModule/ContainerItem.h"

void ContainerManger::AddContainerItem(std::shared_ptr<ContainerItem> item, const std::string& identifier) {
  _pMutDictContainerItem[identifier] = std::move(item);
}

void ContainerManger::DelContainerItemById(const std::string& identifier) {
  _pMutDictContainerItem.erase(identifier);
}

std::shared_ptr<ContainerItem> ContainerManger::GetContainerItemById(const std::string& identifier) const {
  auto it = _pMutDictContainerItem.find(identifier);
  if (it == _pMutDictContainerItem.end() || !it->second) return nullptr;
  return it->second->GetIdentifier() == identifier ? it->second : nullptr;
}
