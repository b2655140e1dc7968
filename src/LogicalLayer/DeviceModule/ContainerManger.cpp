/*
 * Keeps container nodes in a map by identifier: adding under a taken identifier replaces the
 * earlier node, removing an absent one does nothing, and lookups go through FindNodeById.
 */
#include "LogicalLayer/DeviceModule/ContainerManger.h"

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/NodeLookup.h"

void ContainerManger::AddContainerItem(std::shared_ptr<ContainerItem> item, const std::string& identifier) {
  _pMutDictContainerItem[identifier] = std::move(item);
}

void ContainerManger::DelContainerItemById(const std::string& identifier) {
  _pMutDictContainerItem.erase(identifier);
}

std::shared_ptr<ContainerItem> ContainerManger::GetContainerItemById(const std::string& identifier) const {
  return FindNodeById(_pMutDictContainerItem, identifier);
}
