// ContainerManger: the APFS container nodes of one device tree, by
// identifier (see DiskManager).
#pragma once

#include <map>
#include <memory>
#include <string>

class ContainerItem;

class ContainerManger {
 public:
  void Init() { _pMutDictContainerItem.clear(); }
  void AddContainerItem(std::shared_ptr<ContainerItem> item, const std::string& identifier);
  void DelContainerItemById(const std::string& identifier);
  // Null unless the stored node's record carries the same identifier.
  std::shared_ptr<ContainerItem> GetContainerItemById(const std::string& identifier) const;

 private:
  std::map<std::string, std::shared_ptr<ContainerItem>> _pMutDictContainerItem;
};
