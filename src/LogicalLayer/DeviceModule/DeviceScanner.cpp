#include "LogicalLayer/DeviceModule/DeviceScanner.h"

#include <algorithm>

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

namespace {

std::string IdOf(const std::optional<std::string>& identifier) { return identifier.value_or(std::string()); }

// A container's volumes see the container less the reserves of all its
// volumes; a quota volume without a quota size keeps its own reserve.
void LowerByReserves(const std::vector<std::shared_ptr<TwkVolumeEntry>>& volumes, int64_t reserveSum) {
  for (const std::shared_ptr<TwkVolumeEntry>& v : volumes) {
    if (!v || (v->isQuota && v->quotaSize != 0)) continue;
    const int64_t lower = v->isQuota ? reserveSum - v->reservedSize : reserveSum;
    v->containerTotalSize -= lower;
    v->containerUsedSize -= lower;
  }
}

}  // namespace

bool DeviceScanner::IsHasMacSystem(const std::optional<std::string>& filesystemName) {
  for (const char* mark : {"Mac", "HFS", "APFS", "JHFS", "UDF"})
    if (TwkTextMatch::Contains(filesystemName, mark)) return true;
  return false;
}

ocsPartitionInfo DeviceScanner::ContainerPartition(const TwkContainerEntry& record) {
  ocsPartitionInfo info;
  info.identifier = record.diskIdentifier;
  info.partitionName = record.containerName;
  info.partitionType = "container";
  info.partitionOffset = static_cast<uint64_t>(record.partionOffset);
  info.partitionSize = static_cast<uint64_t>(record.totalSize);
  return info;
}

ocsPartitionInfo DeviceScanner::VolumePartition(const TwkVolumeEntry& record) {
  ocsPartitionInfo info;
  info.identifier = record.diskIdentifier;
  info.partitionName = record.volumeName;
  info.partitionType = record.filesystemName;
  info.partitionOffset = static_cast<uint64_t>(record.partionOffset);
  info.partitionSize = static_cast<uint64_t>(record.diskSize);
  info.partitionUsedSize = static_cast<uint64_t>(record.usedSize);
  return info;
}

DeviceScanner::Result DeviceScanner::GetAllDevByUtil(const std::optional<DiskRecords>& disks) {
  Result result;
  result.tree = std::make_shared<DeviceTree>();
  if (!disks) return result;
  result.partitions.emplace();
  uint32_t index = 1;
  for (const std::shared_ptr<TwkDiskEntry>& record : *disks) {
    if (record) AddDisk(record, index++, result);
  }
  return result;
}

void DeviceScanner::AddDisk(const std::shared_ptr<TwkDiskEntry>& record, uint32_t index, Result& result) {
  DiskScan disk;
  disk.node = result.tree->AddDisk(record, index);
  DeviceTree::WalkStorages(
      *record,
      [&](const std::shared_ptr<TwkContainerEntry>& container, uint32_t position) {
        AddContainer(container, position, disk, result);
      },
      [&](const std::shared_ptr<TwkVolumeEntry>& volume, uint32_t position) {
        AddPartition(volume, position, disk, result);
      });
  disk.node->SetUsedSize(static_cast<uint64_t>(disk.usedSize));
  disk.node->BuiltFuncList(m_rules);
  (*result.partitions)[IdOf(record->diskIdentifier)] = std::make_shared<const PartitionList>(std::move(disk.partitions));
}

void DeviceScanner::AddContainer(const std::shared_ptr<TwkContainerEntry>& record, uint32_t position, DiskScan& disk,
                                 Result& result) {
  disk.node->SetHasMacSystem(true);
  std::shared_ptr<ContainerItem> container = result.tree->AddContainer(disk.node, record, position);

  ocsPartitionInfo info = ContainerPartition(*record);
  std::string subUUIDs;
  int64_t usedSum = 0;
  int64_t reserveSum = 0;
  uint32_t subIndex = 1;
  const std::vector<std::shared_ptr<TwkVolumeEntry>> none;
  const auto& volumes = record->allStorages ? *record->allStorages : none;
  for (const std::shared_ptr<TwkVolumeEntry>& v : volumes) {
    if (!v) continue;
    subUUIDs += ";" + v->volumeUuid.value_or(std::string());
    if (v->bEncrypted) info.partitionType = "containerLocker";
    usedSum += v->usedSize;
    disk.usedSize += v->usedSize;
    reserveSum += v->reservedSize;
    if (v->mountPoint == "/") {
      result.runningOSVolume = v->diskIdentifier;
      disk.node->SetIsRunningSystem(true);
    }
    result.tree->AddContainerVolume(container, v, position, subIndex++, m_rules);
  }
  info.subUUIDs = subUUIDs;
  info.partitionUsedSize = static_cast<uint64_t>(usedSum);
  disk.partitions.push_back(std::move(info));
  LowerByReserves(volumes, reserveSum);
}

void DeviceScanner::AddPartition(const std::shared_ptr<TwkVolumeEntry>& record, uint32_t position, DiskScan& disk,
                                 Result& result) {
  std::shared_ptr<VolumeItem> volume = result.tree->AddPartition(disk.node, record, position, m_rules);
  if (!disk.node->IsHasMacSystem()) disk.node->SetHasMacSystem(IsHasMacSystem(record->filesystemName));
  // Read before a served BitLocker partition gets its mount state below.
  if (record->iMountState == TwkVolumeEntry::kMountedByNfsService) disk.node->SetHasNFSRunning(true);

  if (volume->HasBitLocker()) {
    disk.node->setHasBitLocker(true);
    TakeServedMount(*record);
  }
  // After the service's figures: a partition's container sizes are its own.
  record->containerTotalSize = record->totalSize;
  record->containerUsedSize = record->usedSize;
  disk.usedSize += record->usedSize;
  ocsPartitionInfo info = VolumePartition(*record);
  if (volume->HasBitLocker() || record->bEncrypted) info.partitionType = "BitLocker";
  disk.partitions.push_back(std::move(info));
}

void DeviceScanner::TakeServedMount(TwkVolumeEntry& record) {
  const std::optional<TwkNfsVolumeInfo> served = m_nfs.getNtfsVolumeInfo(IdOf(record.diskIdentifier));
  if (!served || served->strMountPoint.empty()) return;
  record.iMountState = TwkVolumeEntry::kMountedByNfsService;
  record.mountPoint = served->strMountPoint;
  // The disk tool sees only the encrypted partition: what the unlocked
  // volume holds is the decrypted file system's, which the service reads.
  if (served->nTotalSize == 0) return;
  record.totalSize = int64_t(served->nTotalSize);
  record.usedSize = int64_t(served->nTotalSize - std::min(served->nFreeSize, served->nTotalSize));
}
