/*
 * Ties one container's record to its volume nodes and its weak disk link. Copy() takes over
 * neither record nor parent, so Init() has to run on the new node first.
 */
#include "LogicalLayer/DeviceModule/ContainerItem.h"

#include "LogicalLayer/DeviceModule/VolumeItem.h"
#include "LogicalLayer/DeviceModule/VolumeManager.h"

void ContainerItem::Init(std::shared_ptr<TwkContainerEntry> entry, const std::shared_ptr<DiskItem>& parent) {
  _pContainerEntry = std::move(entry);
  _pParent = parent;
  _pMutDictVolumeItem.clear();
}

void ContainerItem::Copy(const ContainerItem& source, VolumeManager& volumeMgr) {
  _u32Index = source._u32Index;
  // Needs this node to be owned by a shared_ptr already; otherwise shared_from_this() throws.
  const std::shared_ptr<ContainerItem> self = shared_from_this();
  for (const auto& [key, sourceVolume] : source._pMutDictVolumeItem) {
    std::shared_ptr<VolumeItem> volume = VolumeItem::CopyOf(*sourceVolume, self);
    std::string identifier = volume->GetIdentifier().value_or(std::string());
    // Each new volume goes into this node's map and the tree-wide manager, so walks and lookups by
    // identifier reach the same object.
    AddVolumeItem(volume, identifier);
    volumeMgr.AddVolumeItem(volume, identifier);
  }
}

void ContainerItem::Uninit() {
  _pContainerEntry.reset();
  _pMutDictVolumeItem.clear();
  _pParent.reset();
}

void ContainerItem::AddVolumeItem(std::shared_ptr<VolumeItem> item, const std::string& identifier) {
  _pMutDictVolumeItem[identifier] = std::move(item);
}

void ContainerItem::DelVolumeItemById(const std::string& identifier) { _pMutDictVolumeItem.erase(identifier); }

std::optional<std::string> ContainerItem::GetIdentifier() const {
  return _pContainerEntry ? _pContainerEntry->diskIdentifier : std::nullopt;
}
