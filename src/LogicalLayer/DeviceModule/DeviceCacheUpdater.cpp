#include "LogicalLayer/DeviceModule/DeviceCacheUpdater.h"

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DeviceScanner.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

namespace {

std::string IdOf(const std::optional<std::string>& identifier) { return identifier.value_or(std::string()); }

bool ServedByNfs(const std::shared_ptr<VolumeItem>& volume) {
  const auto& record = volume->GetBaseInfo();
  return record && record->iMountState == TwkVolumeEntry::kMountedByNfsService;
}

}  // namespace

struct DeviceCacheUpdater::Rebuild {
  DeviceTree& tree;
  const UiFunc& rules;
  std::shared_ptr<DiskItem> disk;
  PartitionList partitions;
  int64_t usedSize = 0;
  std::optional<std::string> runningOSVolume;
};

std::shared_ptr<DeviceTree> DeviceCacheUpdater::UpdateVolume(const DeviceTree& current,
                                                             const std::shared_ptr<TwkVolumeEntry>& fresh) {
  const std::string identifier = IdOf(fresh->diskIdentifier);
  std::shared_ptr<VolumeItem> installed = current._pVolumeManager.GetVolumeItemById(identifier);
  fresh->parentType = installed ? installed->GetParentType() : 0;
  if (!installed) return nullptr;
  std::shared_ptr<DeviceTree> tree = current.DeepCopy();
  std::shared_ptr<VolumeItem> volume = tree->_pVolumeManager.GetVolumeItemById(identifier);
  if (!volume) return tree;
  volume->SetEntry(fresh);
  if (fresh->parentType != 0) return tree;
  // The disk's flag says whether any volume lying on it is served by the
  // NTFS write service, this one with its fresh mount state included.
  if (std::shared_ptr<DiskItem> disk = volume->GetParentDisk()) {
    bool served = false;
    for (const auto& [key, sibling] : disk->GetAllVolume()) served = served || ServedByNfs(sibling);
    disk->SetHasNFSRunning(served);
  }
  return tree;
}

DeviceCacheUpdater::DiskRebuild DeviceCacheUpdater::UpdateDiskInfo(const DeviceTree& current,
                                                                   const std::shared_ptr<TwkDiskEntry>& fresh,
                                                                   const UiFunc& rules) {
  DiskRebuild result;
  result.identifier = IdOf(fresh->diskIdentifier);
  result.tree = current.DeepCopy();
  std::shared_ptr<DiskItem> old = current._pDiskManager.GetDiskItemById(result.identifier);
  DropSubtree(*result.tree, result.identifier);

  Rebuild rebuild{*result.tree, rules, result.tree->AddDisk(fresh, old ? old->GetIndex() : 0), {}, 0, std::nullopt};
  DeviceTree::WalkStorages(
      *fresh,
      [&](const std::shared_ptr<TwkContainerEntry>& container, uint32_t position) {
        RebuildContainer(rebuild, container, position);
      },
      [&](const std::shared_ptr<TwkVolumeEntry>& volume, uint32_t position) {
        RebuildPartition(rebuild, volume, position);
      });
  rebuild.disk->SetUsedSize(static_cast<uint64_t>(rebuild.usedSize));
  rebuild.disk->BuiltFuncList(rules);
  result.partitions = std::make_shared<const PartitionList>(std::move(rebuild.partitions));
  result.runningOSVolume = rebuild.runningOSVolume;
  return result;
}

// The old disk's nodes go with it: nothing may keep pointing at it.
void DeviceCacheUpdater::DropSubtree(DeviceTree& tree, const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = tree._pDiskManager.GetDiskItemById(diskIdentifier);
  if (!disk) return;
  for (const std::string& volume : disk->GetAllVolumeId()) tree._pVolumeManager.DelVolumeItemById(volume);
  for (const auto& [key, container] : disk->GetAllContainer())
    tree._pContainerManger.DelContainerItemById(IdOf(container->GetIdentifier()));
  tree._pDiskManager.DelDiskItemById(diskIdentifier);
}

void DeviceCacheUpdater::RebuildContainer(Rebuild& rebuild, const std::shared_ptr<TwkContainerEntry>& record,
                                          uint32_t position) {
  rebuild.disk->SetHasMacSystem(true);
  std::shared_ptr<ContainerItem> container = rebuild.tree.AddContainer(rebuild.disk, record, position);

  ocsPartitionInfo info = DeviceScanner::ContainerPartition(*record);
  int64_t usedSum = 0;
  int64_t reserveSum = 0;
  uint32_t subIndex = 1;
  const std::vector<std::shared_ptr<TwkVolumeEntry>> none;
  const auto& volumes = record->allStorages ? *record->allStorages : none;
  for (const std::shared_ptr<TwkVolumeEntry>& v : volumes) {
    if (!v) continue;
    usedSum += v->usedSize;
    rebuild.usedSize += v->usedSize;
    reserveSum += v->reservedSize;
    if (v->mountPoint == "/") {
      rebuild.runningOSVolume = v->diskIdentifier;
      rebuild.disk->SetIsRunningSystem(true);
    }
    rebuild.tree.AddContainerVolume(container, v, position, subIndex++, rebuild.rules);
  }
  info.partitionUsedSize = static_cast<uint64_t>(usedSum);
  rebuild.partitions.push_back(std::move(info));
  for (const std::shared_ptr<TwkVolumeEntry>& v : volumes) {
    if (!v) continue;
    if (!v->isQuota) {
      v->containerTotalSize = v->totalSize - reserveSum;
      v->containerUsedSize = usedSum;
    } else {
      v->containerTotalSize = v->quotaSize == 0 ? v->totalSize - reserveSum + v->reservedSize : v->totalSize;
      v->containerUsedSize = v->usedSize;
    }
  }
}

void DeviceCacheUpdater::RebuildPartition(Rebuild& rebuild, const std::shared_ptr<TwkVolumeEntry>& record,
                                          uint32_t position) {
  rebuild.partitions.push_back(DeviceScanner::VolumePartition(*record));

  record->containerTotalSize = record->totalSize;
  record->containerUsedSize = record->usedSize;
  rebuild.usedSize += record->usedSize;
  rebuild.tree.AddPartition(rebuild.disk, record, position, rebuild.rules);
  if (!rebuild.disk->IsHasMacSystem()) rebuild.disk->SetHasMacSystem(DeviceScanner::IsHasMacSystem(record->filesystemName));
  if (record->iMountState == TwkVolumeEntry::kMountedByNfsService) rebuild.disk->SetHasNFSRunning(true);
}
