/*
 * Turns the installed tree and one fresh record into a new tree, leaving the installed one
 * untouched. UpdateVolume() swaps the record in a single copied node. UpdateDiskInfo() drops the
 * disk's subtree from the copy, then walks the disk's storages and hands each to
 * RebuildContainer() or RebuildPartition(). Those two register new nodes both with the tree's
 * managers and with their parent, and collect partitions, used size and the running system's
 * volume in a shared Rebuild, which UpdateDiskInfo() finally moves to the disk and the result.
 */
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

// Working state of one UpdateDiskInfo() call. It refers to the tree and the rules without owning
// them, so it must not outlive that call.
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
  // Looked up again in the copy, because the node found above belongs to the installed tree and
  // must not be changed.
  std::shared_ptr<VolumeItem> volume = tree->_pVolumeManager.GetVolumeItemById(identifier);
  if (!volume) return tree;
  volume->SetEntry(fresh);
  // A volume inside a container ends here: the disk flag below is worked out only from volumes
  // lying directly on the disk.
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
  // Read from the installed tree, which DropSubtree() does not touch, so the disk keeps its
  // display index.
  std::shared_ptr<DiskItem> old = current._pDiskManager.GetDiskItemById(result.identifier);
  // Has to come before the new disk is added: both use the same identifier, and a later drop would
  // remove the new node.
  DropSubtree(*result.tree, result.identifier);

  Rebuild rebuild{*result.tree, rules, std::make_shared<DiskItem>(), {}, 0, std::nullopt};
  rebuild.disk->SetIndex(old ? old->GetIndex() : 0);
  rebuild.disk->Init(fresh);
  result.tree->_pDiskManager.AddDiskItem(rebuild.disk, result.identifier);
  uint32_t position = 0;
  if (fresh->allStorages) {
    for (const std::shared_ptr<TwkStorageEntry>& storage : *fresh->allStorages) {
      // Counted before the null check, so an index is the place in the record's list: a volume, a
      // null and a container give indexes 1 and 3.
      ++position;
      if (!storage) continue;
      if (storage->stType == TwkStorageEntry::kContainer) {
        if (auto container = std::dynamic_pointer_cast<TwkContainerEntry>(storage))
          RebuildContainer(rebuild, container, position);
      } else if (storage->stType == TwkStorageEntry::kVolume) {
        if (auto volume = std::dynamic_pointer_cast<TwkVolumeEntry>(storage)) RebuildPartition(rebuild, volume, position);
      }
    }
  }
  rebuild.disk->SetUsedSize(static_cast<uint64_t>(rebuild.usedSize));
  // Runs after the storages are walked, when the disk's children, flags and used size are
  // complete.
  rebuild.disk->BuiltFuncList(rules);
  result.partitions = std::make_shared<const PartitionList>(std::move(rebuild.partitions));
  result.runningOSVolume = rebuild.runningOSVolume;
  return result;
}

// The old disk's nodes go with it: nothing may keep pointing at it.
void DeviceCacheUpdater::DropSubtree(DeviceTree& tree, const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = tree._pDiskManager.GetDiskItemById(diskIdentifier);
  // A disk the tree does not hold has nothing to drop; the caller then simply adds it.
  if (!disk) return;
  for (const std::string& volume : disk->GetAllVolumeId()) tree._pVolumeManager.DelVolumeItemById(volume);
  for (const auto& [key, container] : disk->GetAllContainer())
    tree._pContainerManger.DelContainerItemById(IdOf(container->GetIdentifier()));
  tree._pDiskManager.DelDiskItemById(diskIdentifier);
}

void DeviceCacheUpdater::RebuildContainer(Rebuild& rebuild, const std::shared_ptr<TwkContainerEntry>& record,
                                          uint32_t position) {
  rebuild.disk->SetHasMacSystem(true);
  auto container = std::make_shared<ContainerItem>();
  container->SetIndex(position);
  container->Init(record, rebuild.disk);
  const std::string identifier = IdOf(record->diskIdentifier);
  rebuild.tree._pContainerManger.AddContainerItem(container, identifier);
  rebuild.disk->AddContainerItem(container, identifier);

  ocsPartitionInfo info;
  info.identifier = record->diskIdentifier;
  info.partitionName = record->containerName;
  info.partitionType = "container";
  info.partitionOffset = static_cast<uint64_t>(record->partionOffset);
  info.partitionSize = static_cast<uint64_t>(record->totalSize);
  int64_t usedSum = 0;
  int64_t reserveSum = 0;
  uint32_t subIndex = 1;
  // Stands in for a missing volume list, so both loops below run zero times and the container is
  // still listed with used size 0.
  const std::vector<std::shared_ptr<TwkVolumeEntry>> none;
  const auto& volumes = record->allStorages ? *record->allStorages : none;
  for (const std::shared_ptr<TwkVolumeEntry>& v : volumes) {
    if (!v) continue;
    // usedSum covers this container alone, while rebuild.usedSize runs on across all storages of
    // the disk.
    usedSum += v->usedSize;
    rebuild.usedSize += v->usedSize;
    reserveSum += v->reservedSize;
    if (v->mountPoint == "/") {
      rebuild.runningOSVolume = v->diskIdentifier;
      rebuild.disk->SetIsRunningSystem(true);
    }
    auto volume = std::make_shared<VolumeItem>();
    volume->Init(v, container);
    volume->BuiltFuncList(rebuild.rules);
    volume->SetIndex(position);
    // Volumes carry the container's position as index and are told apart by a sub-index from 1,
    // which skips null entries.
    volume->SetSubIndex(subIndex++);
    volume->SetParentType(1);
    const std::string volumeId = IdOf(v->diskIdentifier);
    rebuild.tree._pVolumeManager.AddVolumeItem(volume, volumeId);
    container->AddVolumeItem(volume, volumeId);
  }
  info.partitionUsedSize = static_cast<uint64_t>(usedSum);
  rebuild.partitions.push_back(std::move(info));
  // A second pass is needed because each volume's figures depend on sums over all of them. With a
  // totalSize of 100, reserves of 10 and 5 and used sizes of 20 and 30, a volume without isQuota
  // gets a container total of 85 and a used size of 50.
  for (const std::shared_ptr<TwkVolumeEntry>& v : volumes) {
    if (!v) continue;
    if (!v->isQuota) {
      v->containerTotalSize = v->totalSize - reserveSum;
      v->containerUsedSize = usedSum;
    } else {
      // With isQuota set and a quotaSize of 0, the volume's own reserve is added back: in the same
      // example the one reserving 10 gets 100 - 15 + 10 = 95. Any other quotaSize leaves totalSize
      // as it is. Used size is the volume's own in both cases.
      v->containerTotalSize = v->quotaSize == 0 ? v->totalSize - reserveSum + v->reservedSize : v->totalSize;
      v->containerUsedSize = v->usedSize;
    }
  }
}

void DeviceCacheUpdater::RebuildPartition(Rebuild& rebuild, const std::shared_ptr<TwkVolumeEntry>& record,
                                          uint32_t position) {
  ocsPartitionInfo info;
  info.identifier = record->diskIdentifier;
  info.partitionName = record->volumeName;
  info.partitionType = record->filesystemName;
  info.partitionOffset = static_cast<uint64_t>(record->partionOffset);
  info.partitionSize = static_cast<uint64_t>(record->diskSize);
  info.partitionUsedSize = static_cast<uint64_t>(record->usedSize);
  rebuild.partitions.push_back(std::move(info));

  // A volume directly on the disk shares its space with no other, so its container figures are its
  // own.
  record->containerTotalSize = record->totalSize;
  record->containerUsedSize = record->usedSize;
  rebuild.usedSize += record->usedSize;
  auto volume = std::make_shared<VolumeItem>();
  volume->Init(record, rebuild.disk);
  volume->BuiltFuncList(rebuild.rules);
  volume->SetIndex(position);
  volume->SetParentType(0);
  // The flag is only ever raised, so a later partition of another kind cannot undo what an earlier
  // container or partition set.
  if (!rebuild.disk->IsHasMacSystem()) rebuild.disk->SetHasMacSystem(DeviceScanner::IsHasMacSystem(record->filesystemName));
  if (record->iMountState == TwkVolumeEntry::kMountedByNfsService) rebuild.disk->SetHasNFSRunning(true);
  const std::string identifier = IdOf(record->diskIdentifier);
  rebuild.tree._pVolumeManager.AddVolumeItem(volume, identifier);
  rebuild.disk->AddVolumeItem(volume, identifier);
}
