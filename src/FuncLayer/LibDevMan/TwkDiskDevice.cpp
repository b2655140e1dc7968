#include "FuncLayer/LibDevMan/TwkDiskDevice.h"

#include <algorithm>

#include "FuncLayer/LibDevMan/TwkApfsRoleTable.h"
#include "FuncLayer/LibDevMan/TwkDiskFilter.h"
#include "FuncLayer/LibDevMan/TwkMediumType.h"
#include "FuncLayer/LibDevMan/TwkPlistField.h"
#include "FuncLayer/LibDevMan/TwkSystemDisk.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"
#include "FuncLayer/LibDevMan/TwkVolumeFields.h"
#include "FuncLayer/LibDevOp/TwkArgCheck.h"
#include "Platform/SystemTools.h"

using F = TwkPlistField;

namespace {

void emptyToAbsent(std::optional<TwkDiskDevice::Infos>& list) {
  if (list && list->empty()) list.reset();
}

}  // namespace

TwkDiskDevice::TwkDiskDevice(std::shared_ptr<TwkToolRunner> runner, std::shared_ptr<TwkNfsService> nfs)
    : session_(std::make_shared<TwkToolSession>(std::move(runner))),
      diskContainers(session_),
      diskVolumes(session_) {
  sysArray = TwkSystemDisk(session_->runnerPtr()).getAllSystemDiskList();
  pNfsVolumeMan = nfs ? std::move(nfs) : TwkNfsService::sharedInstance();
}

// --- caches and hand-over -------------------------------------------------

void TwkDiskDevice::readFileSystemsOnce() {
  if (allFsDict) return;
  allFsDict = session_->runner().DoCommand("diskutil listFilesystems -plist");
  nonApfsHfsFsArray = TwkFileSystemTable::parseAllFsInfo(allFsDict);
}

void TwkDiskDevice::readListingOnce() {
  if (!wholeDiskDict) wholeDiskDict = session_->listing();
}

void TwkDiskDevice::readRolesOnce() {
  if (!apfsRoleInfo) queryApfsRoleInfo();
  diskContainers.setApfsRoleDict(apfsRoleInfo);
  diskVolumes.setApfsRoleDict(apfsRoleInfo);
}

void TwkDiskDevice::handOver() {
  diskContainers.setAllDiskDict(wholeDiskDict);
  diskVolumes.setAllDiskDict(allIdentiferDict);
}

void TwkDiskDevice::queryApfsRoleInfo() {
  const TwkDfTable& df = session_->dfTable();
  const auto apfs = session_->runner().DoCommand("diskutil apfs list -plist");
  apfsRoleInfo = std::make_shared<const TwkRoleTable>(TwkApfsRoleTable::Parse(apfs, df));
}

// Information of every whole disk the listing names; the shown ones split
// into internal and external. The caller makes the two lists first.
void TwkDiskDevice::scanWholeDisks() {
  if (!wholeDiskDict) return;
  for (const vc::PlistValue& entry : F::List(*wholeDiskDict, "WholeDisks")) {
    const auto identifier = entry.string();
    if (!identifier) continue;
    auto info = getDiskInfo(*identifier);
    if (!info) continue;
    allIdentiferDict->insert_or_assign(*identifier, *info);
    if (!filterDisk(info)) continue;
    (F::Bool(*info, "Internal") ? internalDiskArray : externalDiskArray)->push_back(std::move(*info));
  }
}

std::optional<vc::PlistValue> TwkDiskDevice::getDiskInfo(const std::string& identifier) {
  return session_->info(identifier);
}

std::optional<vc::PlistValue> TwkDiskDevice::cachedInfo(const std::string& identifier) {
  if (const auto cached = allIdentiferDict->find(identifier); cached != allIdentiferDict->end()) return cached->second;
  return session_->info(identifier);
}

bool TwkDiskDevice::filterDisk(const std::optional<vc::PlistValue>& info) { return TwkDiskFilter::filterDisk(info); }

// --- full scan ------------------------------------------------------------

std::optional<TwkDiskDevice::Disks> TwkDiskDevice::getAllDiskInfo() {
  TwkToolSession::Pass pass(*session_);
  readFileSystemsOnce();
  readListingOnce();
  externalDiskArray.emplace();
  internalDiskArray.emplace();
  scanWholeDisks();
  emptyToAbsent(externalDiskArray);
  emptyToAbsent(internalDiskArray);
  handOver();
  readRolesOnce();
  std::optional<Disks> disks;
  for (const auto* list : {&internalDiskArray, &externalDiskArray}) {
    if (!*list) continue;
    for (const vc::PlistValue& info : **list) {
      auto disk = parsePhyDisk(wholeDiskDict, info);
      if (!disk) continue;
      if (!disks) disks.emplace();
      disks->push_back(std::move(disk));
    }
  }
  return disks;
}

// --- record builders ------------------------------------------------------

void TwkDiskDevice::fillDisk(TwkDiskEntry& disk, const vc::PlistValue& info, NameFrom name) {
  const bool registry = name == NameFrom::RegistryThenMedia && F::Has(info, "IORegistryEntryName");
  disk.diskName = F::Text(info, registry ? "IORegistryEntryName" : "MediaName");
  disk.diskIdentifier = F::Text(info, "DeviceIdentifier");
  disk.devNode = F::Text(info, "DeviceNode");
  disk.busProtocol = F::Text(info, "BusProtocol");
  disk.smartStatus = F::Text(info, "SMARTStatus");
  disk.partionMap = F::Text(info, "Content");
  disk.supportFileSystems = getSupportFsInfo(disk.partionMap);
  // A disk that carries a file system without a partition scheme.
  if (!disk.partionMap || disk.partionMap->empty()) disk.partionMap = F::Text(info, "FilesystemUserVisibleName");
  disk.diskType = getDiskType(disk.diskName);
  disk.diskSize = F::Int64(info, "Size");
  disk.blockSize = F::Int32(info, "DeviceBlockSize");
}

std::shared_ptr<TwkDiskEntry> TwkDiskDevice::parsePhyDisk(const std::optional<vc::PlistValue>& listing,
                                                          const std::optional<vc::PlistValue>& info) {
  if (!listing || !info) return nullptr;
  TwkToolSession::Pass pass(*session_);
  auto disk = std::make_shared<TwkDiskEntry>();
  disk->diskIdentifier = F::Text(*info, "DeviceIdentifier");
  if (!disk->diskIdentifier) return disk;
  for (const vc::PlistValue& diskDict : F::List(*listing, "AllDisksAndPartitions")) {
    if (F::Text(diskDict, "DeviceIdentifier") != disk->diskIdentifier) continue;
    fillDisk(*disk, *info, NameFrom::RegistryThenMedia);
    disk->isExternal = !F::Bool(*info, "Internal");
    fillChildrenByContent(*disk, diskDict);
    break;
  }
  return disk;
}

// The full scan tells an APFS store by its partition type.
void TwkDiskDevice::fillChildrenByContent(TwkDiskEntry& disk, const vc::PlistValue& diskDict) {
  disk.allStorages.emplace();
  const vc::PlistArray& partitions = F::List(diskDict, "Partitions");
  if (partitions.empty()) {
    const auto own = F::Text(diskDict, "DeviceIdentifier");
    if (auto volume = own ? parseVolume(*own) : nullptr) disk.allStorages->push_back(std::move(volume));
    return;
  }
  for (const vc::PlistValue& partition : partitions) {
    const auto identifier = F::Text(partition, "DeviceIdentifier");
    if (!identifier) continue;
    std::shared_ptr<TwkStorageEntry> child;
    if (TwkTextMatch::ContainsNoCase(F::Text(partition, "Content"), "Apple_APFS")) {
      child = parseContainer(*identifier);
    } else {
      child = parseVolume(*identifier);
    }
    if (child) disk.allStorages->push_back(std::move(child));
  }
}

std::shared_ptr<TwkContainerEntry> TwkDiskDevice::parseContainer(const std::string& store) {
  TwkToolSession::Pass pass(*session_);
  auto container = std::make_shared<TwkContainerEntry>();
  container->diskIdentifier = store;
  container->containerName = "AppleAPFSMedia";
  if (const auto info = cachedInfo(store)) {
    container->partionOffset = F::Int64(*info, "PartitionMapPartitionOffset");
    container->totalSize = F::Int64(*info, "TotalSize");
  }
  readListingOnce();
  if (!wholeDiskDict) return container;
  for (const vc::PlistValue& diskDict : F::List(*wholeDiskDict, "AllDisksAndPartitions")) {
    const vc::PlistArray& stores = F::List(diskDict, "APFSPhysicalStores");
    if (stores.empty() || F::Text(stores.front(), "DeviceIdentifier") != store) continue;
    const vc::PlistArray& volumes = F::List(diskDict, "APFSVolumes");
    if (volumes.empty()) continue;
    container->allStorages.emplace();
    for (const vc::PlistValue& volume : volumes) {
      const auto identifier = F::Text(volume, "DeviceIdentifier");
      if (!identifier) continue;
      container->volumeList.push_back(*identifier);
      if (auto record = parseVolume(*identifier)) container->allStorages->push_back(std::move(record));
    }
  }
  return container;
}

std::shared_ptr<TwkVolumeEntry> TwkDiskDevice::parseVolume(const std::string& identifier) {
  TwkToolSession::Pass pass(*session_);
  const auto info = cachedInfo(identifier);
  if (!info) return nullptr;
  auto volume = std::make_shared<TwkVolumeEntry>();
  TwkVolumeFields::Read(*volume, *info);
  if (!volume->diskIdentifier) return nullptr;  // before any further tool run
  if (TwkTextMatch::EqualsNoCase(F::Text(*info, "Sealed"), "Broken")) volume->bEncrypted = false;
  if (F::Bool(*info, "FileVault")) {
    volume->filesystemName = TwkTextMatch::ContainsNoCase(volume->filesystemName, "(Case-sensitive)")
                                 ? "APFS (Case-sensitive,Encryption)"
                                 : volume->filesystemName.value_or(std::string()) + ",Encryption";
  }
  TwkVolumeFields::NameUnknown(*volume);
  if (TwkVolumeFields::NeedsDf(*volume)) TwkVolumeFields::TakeDf(*volume, session_->dfTable());
  if (TwkTextMatch::ContainsNoCase(volume->filesystemName, "ntfs")) fillVolumeFromNfs(*volume);
  if (F::Has(*info, "APFSContainerSize") && F::Has(*info, "APFSContainerFree")) {
    volume->containerTotalSize = F::Int64(*info, "APFSContainerSize");
    volume->containerUsedSize = volume->containerTotalSize - F::Int64(*info, "APFSContainerFree");
  }
  volume->IsOsInside = isOsInside(volume->diskIdentifier);
  TwkVolumeFields::NameReserved(*volume);
  TwkVolumeFields::TakeRole(*volume, apfsRoleInfo.get());
  return volume;
}

void TwkDiskDevice::fillVolumeFromNfs(TwkVolumeEntry& volume) {
  const auto served = pNfsVolumeMan->getNtfsVolumeInfo(*volume.diskIdentifier);
  if (!served) return;
  volume.mountPoint = served->strMountPoint;
  volume.totalSize = static_cast<int64_t>(served->nTotalSize);
  volume.usedSize = static_cast<int64_t>(served->nTotalSize) - static_cast<int64_t>(served->nFreeSize);
  volume.iMountState = TwkVolumeEntry::kMountedByNfsService;
}

bool TwkDiskDevice::isOsInside(const std::optional<std::string>& identifier) const {
  if (!sysArray || !identifier) return false;
  return std::any_of(sysArray->begin(), sysArray->end(),
                     [&](const TwkSystemDiskEntry& system) { return system.diskIdentifier == identifier; });
}

// --- tables -----------------------------------------------------------------

TwkFileSystemTable::List TwkDiskDevice::getSupportFsInfo(const std::optional<std::string>& scheme) const {
  return TwkFileSystemTable::getSupportFsInfo(scheme, nonApfsHfsFsArray);
}

std::string TwkDiskDevice::getDiskType(const std::optional<std::string>& driveName) {
  return TwkMediumType::From(session_->storageReport(), driveName);
}

// --- one disk or volume -----------------------------------------------------

std::shared_ptr<TwkStorageEntry> TwkDiskDevice::getAnDiskInfo(const std::string& identifier) {
  TwkToolSession::Pass pass(*session_);
  readFileSystemsOnce();
  const auto listing = session_->listing(identifier);
  if (!listing) return nullptr;
  const vc::PlistArray& whole = F::List(*listing, "WholeDisks");
  if (whole.empty()) return nullptr;
  if (whole.front().string() != identifier) return parseVolume(identifier);  // a partition or volume
  auto disk = std::make_shared<TwkDiskEntry>();
  const vc::PlistValue info = getDiskInfo(identifier).value_or(vc::PlistValue());
  fillDisk(*disk, info, NameFrom::RegistryThenMedia);
  disk->isExternal = !F::Bool(info, "Internal");
  for (const vc::PlistValue& diskDict : F::List(*listing, "AllDisksAndPartitions")) {
    if (F::Text(diskDict, "DeviceIdentifier") != identifier) continue;
    const vc::PlistArray& partitions = F::List(diskDict, "Partitions");
    if (partitions.empty()) return parseVolume(identifier);
    // This query tells an APFS store by the missing volume keys.
    disk->allStorages.emplace();
    for (const vc::PlistValue& partition : partitions) {
      const auto id = F::Text(partition, "DeviceIdentifier");
      if (!id) continue;
      const bool volumeKeys =
          F::Has(partition, "VolumeName") || F::Has(partition, "VolumeUUID") || F::Has(partition, "MountPoint");
      std::shared_ptr<TwkStorageEntry> child;
      if (volumeKeys) {
        child = parseVolume(*id);
      } else {
        child = parseContainer(*id);
      }
      if (child) disk->allStorages->push_back(std::move(child));
    }
    return disk;
  }
  return disk;
}

std::shared_ptr<TwkDiskEntry> TwkDiskDevice::getAnPhyDiskByPhyDiskIdentifer(const std::string& identifier) {
  TwkToolSession::Pass pass(*session_);
  readFileSystemsOnce();
  wholeDiskDict = session_->listing();  // always afresh
  externalDiskArray.emplace();
  internalDiskArray.emplace();
  scanWholeDisks();
  emptyToAbsent(externalDiskArray);
  emptyToAbsent(internalDiskArray);
  readRolesOnce();
  handOver();
  if (auto disk = buildDisks(internalDiskArray, identifier)) return disk;
  return buildDisks(externalDiskArray, identifier);
}

std::shared_ptr<TwkDiskEntry> TwkDiskDevice::buildDisks(const std::optional<Infos>& infos,
                                                        const std::string& identifier) {
  if (!infos) return nullptr;
  for (const vc::PlistValue& info : *infos) {
    if (F::Text(info, "DeviceIdentifier") == identifier) return parsePhyDisk(wholeDiskDict, info);
  }
  return nullptr;
}

// --- disk lists ---------------------------------------------------------------

std::optional<TwkDiskDevice::Infos> TwkDiskDevice::getDiskListWithCmd(int32_t external) {
  TwkToolSession::Pass pass(*session_);
  readFileSystemsOnce();
  if (!externalDiskArray && !internalDiskArray) {
    externalDiskArray.emplace();
    internalDiskArray.emplace();
    readListingOnce();
    scanWholeDisks();
    handOver();
  }
  readRolesOnce();
  emptyToAbsent(externalDiskArray);
  emptyToAbsent(internalDiskArray);
  return external != 0 ? externalDiskArray : internalDiskArray;
}

TwkDiskDevice::Disks TwkDiskDevice::getDiskList(int32_t external) {
  TwkToolSession::Pass pass(*session_);
  Disks disks;
  const auto infos = getDiskListWithCmd(external);
  if (!infos) return disks;
  for (const vc::PlistValue& info : *infos) {
    auto disk = std::make_shared<TwkDiskEntry>();
    fillDisk(*disk, info, NameFrom::RegistryThenMedia);
    disk->isExternal = external == 1;
    if (disk->diskIdentifier) disks.push_back(std::move(disk));
  }
  return disks;
}

std::shared_ptr<TwkDiskEntry> TwkDiskDevice::getDiskEntry(const std::string& identifier) {
  TwkToolSession::Pass pass(*session_);
  const auto info = getDiskInfo(identifier);
  if (!info) return nullptr;
  auto disk = std::make_shared<TwkDiskEntry>();
  fillDisk(*disk, *info, NameFrom::MediaOnly);
  for (const char* key : {"RemovableMediaOrExternalDevice", "RemovableMedia", "Removable"}) {
    if (!F::Has(*info, key)) continue;
    disk->isExternal = F::Bool(*info, key);
    break;
  }
  return disk->diskIdentifier ? disk : nullptr;
}

// --- volumes and containers of one disk ---------------------------------------

std::optional<TwkDiskDevice::Volumes> TwkDiskDevice::getDiskVolumeList(const std::string& identifier) {
  TwkToolSession::Pass pass(*session_);
  const auto listing = wholeDiskDict ? wholeDiskDict : session_->listing();
  if (!listing) return std::nullopt;
  const vc::PlistArray& entries = F::List(*listing, "AllDisksAndPartitions");
  std::vector<std::string> stores;
  bool partitioned = false;
  for (const vc::PlistValue& entry : entries) {
    for (const vc::PlistValue& store : F::List(entry, "APFSPhysicalStores")) {
      if (auto id = F::Text(store, "DeviceIdentifier")) stores.push_back(std::move(*id));
    }
    if (F::Text(entry, "DeviceIdentifier") == identifier && !F::List(entry, "Partitions").empty()) partitioned = true;
  }
  Volumes volumes;
  auto add = [&](const std::string& id) {
    if (auto volume = diskVolumes.getVolumeInfo(id, identifier, TwkDiskVolume::kParentWholeDisk)) {
      volumes.push_back(std::move(volume));
    }
  };
  for (const vc::PlistValue& entry : entries) {
    if (F::Text(entry, "DeviceIdentifier") != identifier) continue;
    if (!partitioned) add(identifier);
    const auto scheme = F::Text(entry, "Content");
    if (scheme != "Apple_partition_scheme" && scheme != "GUID_partition_scheme" && scheme != "FDisk_partition_scheme") {
      continue;
    }
    for (const vc::PlistValue& partition : F::List(entry, "Partitions")) {
      const auto id = F::Text(partition, "DeviceIdentifier");
      if (id && !isObjInNsMutableArray(stores, *id)) add(*id);
    }
  }
  return volumes;
}

std::optional<TwkDiskDevice::Containers> TwkDiskDevice::getDiskContainerList(const std::string& identifier) {
  if (wholeDiskDict) diskContainers.setAllDiskDict(wholeDiskDict);
  return diskContainers.getDiskContainerList(identifier);
}

std::optional<TwkDiskDevice::Volumes> TwkDiskDevice::getContainerVolumeList(const std::string& container) {
  return diskContainers.getVolumsInContainer(container);
}

bool TwkDiskDevice::isObjInNsMutableArray(const std::vector<std::string>& list, const std::string& target) {
  return std::find(list.begin(), list.end(), target) != list.end();
}

// --- identifiers and records from the information alone -----------------------

std::optional<std::vector<std::string>> TwkDiskDevice::getAllPhysicalDiskList() {
  TwkToolSession::Pass pass(*session_);
  const auto listing = session_->runner().DoCommandInThread("diskutil list -plist");
  if (!listing) return std::nullopt;
  std::vector<std::string> identifiers;
  for (const vc::PlistValue& entry : F::List(*listing, "WholeDisks")) {
    const auto identifier = entry.string();
    const auto info = identifier ? getDiskInfo(*identifier) : std::nullopt;
    if (!filterDisk(info)) continue;
    if (auto shown = F::Text(*info, "DeviceIdentifier")) identifiers.push_back(std::move(*shown));
  }
  return identifiers;
}

std::shared_ptr<TwkVolumeEntry> TwkDiskDevice::getPhyDiskEntry(const std::string& identifier) {
  const auto info = getDiskInfo(identifier);
  if (!info) return nullptr;
  auto volume = std::make_shared<TwkVolumeEntry>();
  volume->diskIdentifier = F::Text(*info, "DeviceIdentifier");
  volume->parentIdentifier = identifier;
  volume->parentType = TwkDiskVolume::kParentWholeDisk;
  volume->bInternal = F::Bool(*info, "Internal");
  volume->volumeUuid = F::Text(*info, "VolumeUUID");
  volume->diskUuid = volume->volumeUuid;
  volume->volumeName = F::Text(*info, "VolumeName");
  if (!volume->volumeName || volume->volumeName->empty()) volume->volumeName = "Untitled";
  volume->mountPoint = F::Text(*info, "MountPoint");
  volume->filesystemName = F::Text(*info, "FilesystemName");
  volume->totalSize = F::Int64(*info, "TotalSize");
  volume->usedSize = volume->totalSize - F::Int64(*info, "FreeSpace");
  volume->blockSize = F::Int32(*info, "VolumeAllocationBlockSize");
  if (volume->blockSize == 0) volume->blockSize = F::Int32(*info, "DeviceBlockSize");
  return volume;
}

// --- unlock -------------------------------------------------------------------

bool TwkDiskDevice::decryptVolume(const std::string& identifier, const std::string& password,
                                  std::shared_ptr<TwkToolRunner> runner) {
  // An identifier is all the tool takes as an argument; anything else (an
  // option, a path) never reaches it.
  if (!checkIdentiferValid(identifier)) return false;
  if (!runner) runner = TwkToolRunner::shared();
  const std::string diskutil = vc::SystemTools::path("/usr/sbin/diskutil");
  const bool unlocked =
      runner->RunWithInput(diskutil, {"apfs", "unlockVolume", identifier, "-stdinpassphrase"}, password) == 0;
  const bool mounted = runner->ExecuteCommand("diskutil mount " + identifier);
  return unlocked && mounted;
}
