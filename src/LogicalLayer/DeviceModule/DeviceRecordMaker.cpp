#include "LogicalLayer/DeviceModule/DeviceRecordMaker.h"

#include <algorithm>

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"

namespace {

bool ByIndex(const UIContainerEntry& a, const UIContainerEntry& b) { return a.u32Index < b.u32Index; }

bool ByIndexAndSubIndex(const UIVolumeEntry& a, const UIVolumeEntry& b) {
  if (a.u32Index != b.u32Index) return a.u32Index < b.u32Index;
  return a.u32SubIndex < b.u32SubIndex;
}

}  // namespace

std::vector<UIDiskEntry> DeviceRecordMaker::GetAllDiskInfoByMgr(const DiskManager& disks) const {
  std::vector<UIDiskEntry> result;
  for (const auto& [key, disk] : disks.GetAllDisk()) result.push_back(MakeDisk(*disk));
  std::stable_sort(result.begin(), result.end(),
                   [](const UIDiskEntry& a, const UIDiskEntry& b) { return a.u32Index < b.u32Index; });
  return result;
}

UIDiskEntry DeviceRecordMaker::MakeDiskEntry(const DiskItem& disk) {
  UIDiskEntry entry;
  entry.u32Index = disk.GetIndex();
  entry.diskIdentifier = disk.GetIdentifier();
  entry.diskName = disk.GetDiskName();
  entry.devNode = disk.GetDevNode();
  entry.busProtocol = disk.GetBusProtocol();
  entry.smartStatus = disk.GetSmartStatus();
  entry.diskType = disk.GetDiskType();
  entry.partionMap = ConvertPartitionMap(disk.GetPartionMap());
  entry.diskSize = disk.GetDiskSize();
  entry.blockSize = disk.GetBlockSize();
  entry.isExternal = disk.IsExternal();
  entry.pArrFunc = disk.GetFuncList();
  entry._allFileSystems = disk.GetSupportFileSystems(std::nullopt);
  entry.type = disk.GetDevControlType();
  entry.isRunningSystem = disk.GetIsRunningSystem();
  entry.usedSize = static_cast<int64_t>(disk.GetUsedSize());
  return entry;
}

UIDiskEntry DeviceRecordMaker::MakeDisk(const DiskItem& disk) const {
  UIDiskEntry entry = MakeDiskEntry(disk);
  AddContainers(disk, entry);
  AddPartitions(disk, entry);
  std::stable_sort(entry.pArrContainer.begin(), entry.pArrContainer.end(), ByIndex);
  std::stable_sort(entry.pArrVolume.begin(), entry.pArrVolume.end(), ByIndexAndSubIndex);
  return entry;
}

void DeviceRecordMaker::AddContainers(const DiskItem& disk, UIDiskEntry& entry) const {
  const bool runningSystemDisk = disk.GetIsRunningSystem();
  for (const auto& [key, container] : disk.GetAllContainer()) {
    UIContainerEntry containerEntry;
    containerEntry.u32Index = container->GetIndex();
    containerEntry.identifier = container->GetIdentifier();
    std::vector<VolumeSortInfo> names;
    for (const auto& [volumeKey, volume] : container->GetAllVolume()) {
      bool isOsPartition = false;
      if (!Shown(*volume, runningSystemDisk, isOsPartition)) continue;
      UIVolumeEntry volumeEntry = MakeVolume(*volume, disk);
      volumeEntry.isOsPartition = isOsPartition;
      volumeEntry.role = volume->GetRole();
      ApplyQuota(*volume, volumeEntry);
      names.push_back({volumeEntry.u32Index, volumeEntry.volumeName.value_or(std::string())});
      entry.pArrVolume.push_back(std::move(volumeEntry));
    }
    const auto& record = container->GetBaseInfo();
    containerEntry.size = record ? record->totalSize : 0;
    containerEntry.name = names.empty() ? containerEntry.identifier : JoinNames(std::move(names));
    entry.pArrContainer.push_back(std::move(containerEntry));
  }
}

void DeviceRecordMaker::AddPartitions(const DiskItem& disk, UIDiskEntry& entry) const {
  for (const auto& [key, volume] : disk.GetAllVolume()) {
    if (volume->GetFilesystemName() == "Other" || ExternalDiskFiltration(*volume)) continue;
    UIVolumeEntry volumeEntry = MakeVolume(*volume, disk);
    // What a volume holds is its file system's capacity, which may be less
    // than its partition (a clone grows a partition, not the file system in
    // it); a partition without a file system size shows its own.
    const int64_t fileSystemBytes = volume->GetTotalSize();
    volumeEntry.totalSize = fileSystemBytes > 0 ? fileSystemBytes : volume->GetDiskSize();
    volumeEntry.totalContainerSize = volume->GetContainerTotalSize();
    volumeEntry.usedContainerSize = volume->GetContainerUsedSize();
    if (volume->HasBitLocker()) {
      const std::string identifier = volume->GetIdentifier().value_or(std::string());
      volumeEntry.bitLockerVolumeID = m_bitLocker.GetBitLockerVolumeID(identifier);
      volumeEntry.filesystemName = "BitLocker";
      volumeEntry.bitLockerProtectorType = m_bitLocker.GetBitLockerProtectorType(identifier);
    }
    entry.pArrVolume.push_back(std::move(volumeEntry));
  }
}

// Visibility of a container's volume. On the running system's disk the role
// volumes are hidden except System and Data, which are the system's own;
// a volume without such a role is hidden there when mounted at "/".
bool DeviceRecordMaker::Shown(const VolumeItem& volume, bool runningSystemDisk, bool& isOsPartition) {
  if (volume.GetFilesystemName() == "Other") return false;
  if (!runningSystemDisk) return true;
  const std::optional<std::string> role = volume.GetRole();
  if (FsFiltration(role, volume.GetFilesystemName(), volume.GetMountPoint())) {
    if (!TwkTextMatch::Contains(role, "Data") && !TwkTextMatch::Contains(role, "System")) return false;
    isOsPartition = true;
    return true;
  }
  return volume.GetMountPoint() != "/";
}

UIVolumeEntry DeviceRecordMaker::MakeVolume(const VolumeItem& volume, const DiskItem& disk) {
  const auto& record = volume.GetBaseInfo();
  UIVolumeEntry entry;
  entry.u32Index = volume.GetIndex();
  entry.u32SubIndex = volume.GetSubIndex();
  entry.mountStatus = MountStatus(record ? record->iMountState : -1);
  entry.diskIdentifier = volume.GetIdentifier();
  entry.volumeUuid = volume.GetVolumeUuid();
  entry.diskUuid = volume.GetDiskUuid();
  entry.mountPoint = volume.GetMountPoint();
  const std::optional<std::string> name = volume.GetVolumeName();
  entry.volumeName = (name && !name->empty()) ? name : entry.diskIdentifier;
  // A volume without a name of its own that is the whole disk (a bare
  // volume, a locked BitLocker stick) goes by the disk's name.
  const std::optional<std::string> diskName = disk.GetDiskName();
  if ((!name || name->empty()) && entry.diskIdentifier && entry.diskIdentifier == disk.GetIdentifier() && diskName &&
      !diskName->empty())
    entry.volumeName = diskName;
  entry.filesystemName = volume.GetFilesystemName();
  entry.parentName = disk.GetDiskName();
  entry.parentIdentifer = disk.GetIdentifier();
  entry.parentType = disk.GetDiskType();
  entry.parentDiskSize = disk.GetDiskSize();
  entry.totalSize = volume.GetTotalSize();
  entry.usedSize = volume.GetUsedSize();
  entry.bEncrypted = volume.GetBLocked();
  entry.isExternal = disk.IsExternal();
  entry.blockSize = volume.GetBlockSize();
  entry.isWriteAble = volume.GetWriteAble();
  entry.pArrFunc = volume.GetFuncList();
  entry.type = volume.GetDevControlType();
  return entry;
}

// What the container looks like from one volume: a volume with a quota sees
// its quota, and of it the part that the container's free space still allows.
void DeviceRecordMaker::ApplyQuota(const VolumeItem& volume, UIVolumeEntry& entry) {
  const int64_t t = volume.GetContainerTotalSize();
  const int64_t u = volume.GetContainerUsedSize();
  const int64_t q = volume.GetQuotaSize();
  const int64_t r = volume.GetReserveSize();
  const int64_t v = volume.GetUsedSize();
  if (q <= 0) {
    entry.totalContainerSize = t;
    entry.usedContainerSize = u - r;
    return;
  }
  entry.totalContainerSize = q;
  entry.usedContainerSize = (q - v < t - u) ? q - (q - v) : q - (t - u) - r;
}

std::string DeviceRecordMaker::JoinNames(std::vector<VolumeSortInfo> names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const VolumeSortInfo& a, const VolumeSortInfo& b) { return a.u32Index < b.u32Index; });
  std::string joined;
  for (const VolumeSortInfo& info : names) joined += info.name + ",";
  joined.pop_back();
  return joined;
}

bool DeviceRecordMaker::FsFiltration(const std::optional<std::string>& role, const std::optional<std::string>&,
                                     const std::optional<std::string>&) {
  for (const char* mark : {"Preboot", "Recovery", "VM", "Installer", "Backup", "System", "Data", "Update", "xART",
                           "Hardware", "Sidecar", "Enterprise"})
    if (TwkTextMatch::Contains(role, mark)) return true;
  return false;
}

bool DeviceRecordMaker::ExternalDiskFiltration(const VolumeItem& volume) {
  return volume.GetVolumeName() == "EFI" && TwkTextMatch::Contains(volume.GetFilesystemName(), "MS-DOS") &&
         volume.GetContent() == "EFI";
}

std::optional<std::string> DeviceRecordMaker::ConvertPartitionMap(const std::optional<std::string>& partitionMap) {
  static const std::string kMbr = "FDisk_partition_scheme";
  static const std::string kWording = "Master Boot Record";
  if (!partitionMap || partitionMap->find(kMbr) == std::string::npos) return partitionMap;
  std::string text = *partitionMap;
  for (size_t at = text.find(kMbr); at != std::string::npos; at = text.find(kMbr, at + kWording.size()))
    text.replace(at, kMbr.size(), kWording);
  return text;
}

int32_t DeviceRecordMaker::MountStatus(int32_t mountState) {
  switch (mountState) {
    case TwkVolumeEntry::kMountedByNfsService: return UIVolumeEntry::kMountedByNfsService;
    case TwkVolumeEntry::kMounted: return UIVolumeEntry::kMounted;
    case TwkVolumeEntry::kNotMounted: return UIVolumeEntry::kNotMounted;
    default: return 0;
  }
}
