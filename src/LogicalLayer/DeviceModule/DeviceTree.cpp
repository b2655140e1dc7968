#include "LogicalLayer/DeviceModule/DeviceTree.h"

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

namespace {

std::string IdOf(const std::optional<std::string>& identifier) { return identifier.value_or(std::string()); }

}  // namespace

std::shared_ptr<DeviceTree> DeviceTree::DeepCopy() const {
  auto copy = std::make_shared<DeviceTree>();
  copy->_pDiskManager.Copy(_pDiskManager, copy->_pContainerManger, copy->_pVolumeManager);
  return copy;
}

void DeviceTree::WalkStorages(
    const TwkDiskEntry& disk,
    const std::function<void(const std::shared_ptr<TwkContainerEntry>&, uint32_t)>& onContainer,
    const std::function<void(const std::shared_ptr<TwkVolumeEntry>&, uint32_t)>& onPartition) {
  if (!disk.allStorages) return;
  uint32_t position = 0;
  for (const std::shared_ptr<TwkStorageEntry>& storage : *disk.allStorages) {
    ++position;
    if (!storage) continue;
    if (storage->stType == TwkStorageEntry::kContainer) {
      if (auto container = std::dynamic_pointer_cast<TwkContainerEntry>(storage)) onContainer(container, position);
    } else if (storage->stType == TwkStorageEntry::kVolume) {
      if (auto volume = std::dynamic_pointer_cast<TwkVolumeEntry>(storage)) onPartition(volume, position);
    }
  }
}

std::shared_ptr<DiskItem> DeviceTree::AddDisk(const std::shared_ptr<TwkDiskEntry>& record, uint32_t index) {
  auto disk = std::make_shared<DiskItem>();
  disk->SetIndex(index);  // before Init, which keeps it
  disk->Init(record);
  _pDiskManager.AddDiskItem(disk, IdOf(record->diskIdentifier));
  return disk;
}

std::shared_ptr<ContainerItem> DeviceTree::AddContainer(const std::shared_ptr<DiskItem>& disk,
                                                        const std::shared_ptr<TwkContainerEntry>& record,
                                                        uint32_t position) {
  auto container = std::make_shared<ContainerItem>();
  container->SetIndex(position);
  container->Init(record, disk);
  const std::string identifier = IdOf(record->diskIdentifier);
  _pContainerManger.AddContainerItem(container, identifier);
  disk->AddContainerItem(container, identifier);
  return container;
}

std::shared_ptr<VolumeItem> DeviceTree::AddContainerVolume(const std::shared_ptr<ContainerItem>& container,
                                                           const std::shared_ptr<TwkVolumeEntry>& record,
                                                           uint32_t position, uint32_t subIndex, const UiFunc& rules) {
  auto volume = std::make_shared<VolumeItem>();
  volume->Init(record, container);
  volume->BuiltFuncList(rules);
  volume->SetIndex(position);
  volume->SetSubIndex(subIndex);
  volume->SetParentType(1);
  const std::string identifier = IdOf(record->diskIdentifier);
  _pVolumeManager.AddVolumeItem(volume, identifier);
  container->AddVolumeItem(volume, identifier);
  return volume;
}

std::shared_ptr<VolumeItem> DeviceTree::AddPartition(const std::shared_ptr<DiskItem>& disk,
                                                     const std::shared_ptr<TwkVolumeEntry>& record, uint32_t position,
                                                     const UiFunc& rules) {
  auto volume = std::make_shared<VolumeItem>();
  volume->Init(record, disk);
  volume->BuiltFuncList(rules);
  volume->SetIndex(position);
  volume->SetParentType(0);
  const std::string identifier = IdOf(record->diskIdentifier);
  _pVolumeManager.AddVolumeItem(volume, identifier);
  disk->AddVolumeItem(volume, identifier);
  return volume;
}
