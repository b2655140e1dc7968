// DeviceModule: the per-identifier queries. Each reads one installed tree;
// nodes and lists it answers keep that tree alive.
#include <limits>

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/DeviceRecordMaker.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"

namespace {

using Tree = std::shared_ptr<const DeviceTree>;

std::shared_ptr<DiskItem> FindDisk(const Tree& tree, const std::string& identifier) {
  return tree->_pDiskManager.GetDiskItemById(identifier);
}

std::shared_ptr<VolumeItem> FindVolume(const Tree& tree, const std::string& identifier) {
  return tree->_pVolumeManager.GetVolumeItemById(identifier);
}

// The whole disk that holds a volume, directly or through its container.
std::shared_ptr<DiskItem> HoldingDisk(const VolumeItem& volume) {
  if (volume.GetParentType() == 0) return volume.GetParentDisk();
  std::shared_ptr<ContainerItem> container = volume.GetParentContainer();
  return container ? container->GetParent() : nullptr;
}

// Of the volumes lying directly on the disk that the NTFS write service
// mounted, the one with the lowest display index (the first met on a tie).
std::shared_ptr<VolumeItem> ServedVolume(const std::shared_ptr<DiskItem>& disk) {
  std::shared_ptr<VolumeItem> kept;
  if (!disk) return kept;
  for (const auto& [key, volume] : disk->GetAllVolume()) {
    const auto& record = volume->GetBaseInfo();
    if (!record || record->iMountState != TwkVolumeEntry::kMountedByNfsService) continue;
    if (!kept || volume->GetIndex() < kept->GetIndex()) kept = volume;
  }
  return kept;
}

int32_t ServedKind(const std::shared_ptr<VolumeItem>& volume) {
  return volume && TwkTextMatch::Contains(volume->GetFilesystemName(), "NTFS") ? 2 : 1;
}

}  // namespace

uint64_t DeviceModule::GetDevSizeById(int32_t devType, const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = FindDisk(Snapshot(), diskIdentifier);
  return devType == kDevTypeDisk && disk ? static_cast<uint64_t>(disk->GetDiskSize()) : 0;
}

uint64_t DeviceModule::GetDevUsedSizeByid(const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = FindDisk(Snapshot(), diskIdentifier);
  return disk ? disk->GetUsedSize() : std::numeric_limits<uint64_t>::max();
}

bool DeviceModule::GetExternalFlagById(const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = FindDisk(Snapshot(), diskIdentifier);
  return disk ? disk->IsExternal() : true;
}

bool DeviceModule::GetRunningSystemFlagById(const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = FindDisk(Snapshot(), diskIdentifier);
  return disk ? disk->GetIsRunningSystem() : true;
}

bool DeviceModule::GetMacSystemFlagById(const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = FindDisk(Snapshot(), diskIdentifier);
  return disk ? disk->IsHasMacSystem() : true;
}

std::optional<std::string> DeviceModule::GetPartitionMapById(const std::string& diskIdentifier) {
  std::shared_ptr<DiskItem> disk = FindDisk(Snapshot(), diskIdentifier);
  return disk ? disk->GetPartionMap() : std::nullopt;
}

uint32_t DeviceModule::GetVolumeNumById(const std::string& diskIdentifier, const std::string& volumeIdentifier) {
  std::shared_ptr<DiskItem> disk = FindDisk(Snapshot(), diskIdentifier);
  return disk ? disk->GetVolumeNum(volumeIdentifier) : 0;
}

std::optional<std::string> DeviceModule::GetNfsInfoByVolumeId(const std::string& volumeIdentifier, int32_t* type) {
  const Tree tree = Snapshot();  // the parent links reach nodes only this tree owns
  std::shared_ptr<VolumeItem> volume = FindVolume(tree, volumeIdentifier);
  if (!volume || volume->GetParentType() != 0) return std::string();
  std::shared_ptr<VolumeItem> served = ServedVolume(volume->GetParentDisk());
  if (type) *type = ServedKind(served);
  return served ? served->GetIdentifier() : std::nullopt;
}

std::optional<std::string> DeviceModule::GetNfsInfoByDiskId(const std::string& diskIdentifier, int32_t* type) {
  std::shared_ptr<VolumeItem> served = ServedVolume(FindDisk(Snapshot(), diskIdentifier));
  if (type) *type = ServedKind(served);
  if (!served) return std::nullopt;
  std::optional<std::string> name = served->GetVolumeName();
  return name && !name->empty() ? name : served->GetIdentifier();
}

std::shared_ptr<const DeviceModule::PartitionList> DeviceModule::GetPartitionsById(const std::string& diskIdentifier) {
  std::lock_guard lock(_pLock);
  auto found = _devPartitions.find(diskIdentifier);
  return found == _devPartitions.end() ? nullptr : found->second;
}

std::shared_ptr<const VolumeManager> DeviceModule::GetVolumeManager() {
  Tree tree = Snapshot();
  return std::shared_ptr<const VolumeManager>(tree, &tree->_pVolumeManager);
}

std::optional<std::vector<UIFileSystemInfo>> DeviceModule::GetPhyDiskSchemaByVolumeId(
    const std::string& volumeIdentifier) {
  const Tree tree = Snapshot();  // the parent links reach nodes only this tree owns
  std::shared_ptr<VolumeItem> volume = FindVolume(tree, volumeIdentifier);
  std::shared_ptr<DiskItem> disk = volume ? HoldingDisk(*volume) : nullptr;
  if (!disk) return std::nullopt;
  return disk->GetSupportFileSystems(volume->GetFilesystemName());
}

std::optional<std::string> DeviceModule::getPhyDiskIdentiferByVolumeId(const std::string& volumeIdentifier) {
  const Tree tree = Snapshot();  // the parent links reach nodes only this tree owns
  std::shared_ptr<VolumeItem> volume = FindVolume(tree, volumeIdentifier);
  std::shared_ptr<DiskItem> disk = volume ? HoldingDisk(*volume) : nullptr;
  return disk ? disk->GetIdentifier() : std::nullopt;
}

std::optional<std::string> DeviceModule::GetDiskIdById(int32_t, const std::string& volumeIdentifier) {
  return getPhyDiskIdentiferByVolumeId(volumeIdentifier);
}

std::optional<UIDiskEntry> DeviceModule::getDiskEntryByChildVolumeId(const std::string& volumeIdentifier) {
  const Tree tree = Snapshot();  // the parent links reach nodes only this tree owns
  std::shared_ptr<VolumeItem> volume = FindVolume(tree, volumeIdentifier);
  std::shared_ptr<DiskItem> disk = volume ? HoldingDisk(*volume) : nullptr;
  if (!disk) return std::nullopt;
  return DeviceRecordMaker::MakeDiskEntry(*disk);
}

std::shared_ptr<const DiskItem> DeviceModule::GetDiskItemById(const std::string& diskIdentifier) {
  Tree tree = Snapshot();
  std::shared_ptr<DiskItem> disk = FindDisk(tree, diskIdentifier);
  return disk ? std::shared_ptr<const DiskItem>(tree, disk.get()) : nullptr;
}

std::shared_ptr<const VolumeItem> DeviceModule::GetVolumeItemById(const std::string& volumeIdentifier) {
  Tree tree = Snapshot();
  std::shared_ptr<VolumeItem> volume = FindVolume(tree, volumeIdentifier);
  return volume ? std::shared_ptr<const VolumeItem>(tree, volume.get()) : nullptr;
}

bool DeviceModule::GetFatFlagById(const std::string& volumeIdentifier) {
  std::shared_ptr<VolumeItem> volume = FindVolume(Snapshot(), volumeIdentifier);
  return volume ? volume->GetFatFlag() : false;
}
