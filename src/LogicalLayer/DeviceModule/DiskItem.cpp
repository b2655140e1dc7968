#include "LogicalLayer/DeviceModule/DiskItem.h"

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/ContainerManger.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"
#include "LogicalLayer/DeviceModule/VolumeManager.h"

void DiskItem::Init(std::shared_ptr<TwkDiskEntry> entry) {
  _pDiskEntry = std::move(entry);
  _controlType = kChangeNewDisk;
  _hasMacSystem = false;
  _hasNFSRunning = false;
  _pMutDictContainerItem.clear();
  _pMutDictVolumeItem.clear();
  _pFuncList.clear();
}

void DiskItem::Copy(const DiskItem& source, ContainerManger& containerMgr, VolumeManager& volumeMgr) {
  _u32Index = source._u32Index;
  _usedSize = source._usedSize;
  _controlType = source._controlType;
  _hasMacSystem = source._hasMacSystem;
  _hasNFSRunning = source._hasNFSRunning;
  _hasBitLocker = source._hasBitLocker;
  _isRunningSystem = source._isRunningSystem;
  _pFuncList.insert(_pFuncList.end(), source._pFuncList.begin(), source._pFuncList.end());
  const std::shared_ptr<DiskItem> self = shared_from_this();
  for (const auto& [key, sourceContainer] : source._pMutDictContainerItem) {
    auto container = std::make_shared<ContainerItem>();
    container->Init(sourceContainer->GetBaseInfo(), self);
    container->Copy(*sourceContainer, volumeMgr);
    std::string identifier = container->GetIdentifier().value_or(std::string());
    AddContainerItem(container, identifier);
    containerMgr.AddContainerItem(container, identifier);
  }
  for (const auto& [key, sourceVolume] : source._pMutDictVolumeItem) {
    std::shared_ptr<VolumeItem> volume = VolumeItem::CopyOf(*sourceVolume, self);
    std::string identifier = volume->GetIdentifier().value_or(std::string());
    AddVolumeItem(volume, identifier);
    volumeMgr.AddVolumeItem(volume, identifier);
  }
}

void DiskItem::Uninit() {
  _pDiskEntry.reset();
  _pMutDictContainerItem.clear();
  _pMutDictVolumeItem.clear();
  _pFuncList.clear();
}

void DiskItem::AddContainerItem(std::shared_ptr<ContainerItem> item, const std::string& identifier) {
  _pMutDictContainerItem[identifier] = std::move(item);
}

void DiskItem::DelContainerItemById(const std::string& identifier) { _pMutDictContainerItem.erase(identifier); }

void DiskItem::AddVolumeItem(std::shared_ptr<VolumeItem> item, const std::string& identifier) {
  _pMutDictVolumeItem[identifier] = std::move(item);
}

void DiskItem::DelVolumeItemById(const std::string& identifier) { _pMutDictVolumeItem.erase(identifier); }

std::vector<std::string> DiskItem::GetAllVolumeId() const {
  std::vector<std::string> identifiers;
  auto add = [&](const std::shared_ptr<VolumeItem>& volume) {
    if (std::optional<std::string> id = volume->GetIdentifier()) identifiers.push_back(*id);
  };
  for (const auto& [key, container] : _pMutDictContainerItem)
    for (const auto& [volumeKey, volume] : container->GetAllVolume()) add(volume);
  for (const auto& [key, volume] : _pMutDictVolumeItem) add(volume);
  return identifiers;
}

uint32_t DiskItem::GetVolumeNum(const std::string& volumeIdentifier) const {
  for (const auto& [key, volume] : _pMutDictVolumeItem)
    if (volume->GetIdentifier() == volumeIdentifier) return volume->GetIndex();
  return 0;
}

std::vector<UIFileSystemInfo> DiskItem::GetSupportFileSystems(
    const std::optional<std::string>& filesystemName) const {
  std::vector<UIFileSystemInfo> result;
  if (!_pDiskEntry || !_pDiskEntry->supportFileSystems) return result;
  const bool apfsOnly = TwkTextMatch::ContainsNoCase(filesystemName, "apfs");
  for (const std::shared_ptr<const TwkFileSystemInfo>& fs : *_pDiskEntry->supportFileSystems) {
    if (!fs || (apfsOnly && !TwkTextMatch::ContainsNoCase(fs->fsPersonality, "apfs"))) continue;
    result.push_back(UIFileSystemInfo{fs->fsUserVisibleName, fs->fsPersonality, fs->isEncrypted});
  }
  return result;
}

void DiskItem::BuiltFuncList(const UiFunc& rules) {
  _pFuncList.push_back(rules.HasOsClone(_isRunningSystem) ? kFeatureSystemClone : kFeatureDiskClone);
  if (rules.HasMBR2GPT(GetPartionMap())) _pFuncList.push_back(kFeatureMbrToGpt);
  _pFuncList.push_back(kFeatureResize);
  _pFuncList.push_back(kFeatureDiskHealth);
}

void DiskItem::BuiltFuncList() { BuiltFuncList(UiFunc::sharedInstance()); }

namespace {
template <typename T>
T Read(const std::shared_ptr<TwkDiskEntry>& entry, T TwkDiskEntry::*field) {
  return entry ? (*entry).*field : T();
}
}  // namespace

std::optional<std::string> DiskItem::GetIdentifier() const { return Read(_pDiskEntry, &TwkDiskEntry::diskIdentifier); }
std::optional<std::string> DiskItem::GetDiskName() const { return Read(_pDiskEntry, &TwkDiskEntry::diskName); }
std::optional<std::string> DiskItem::GetDevNode() const { return Read(_pDiskEntry, &TwkDiskEntry::devNode); }
std::optional<std::string> DiskItem::GetBusProtocol() const { return Read(_pDiskEntry, &TwkDiskEntry::busProtocol); }
std::optional<std::string> DiskItem::GetSmartStatus() const { return Read(_pDiskEntry, &TwkDiskEntry::smartStatus); }
std::optional<std::string> DiskItem::GetDiskType() const { return Read(_pDiskEntry, &TwkDiskEntry::diskType); }
std::optional<std::string> DiskItem::GetPartionMap() const { return Read(_pDiskEntry, &TwkDiskEntry::partionMap); }
int64_t DiskItem::GetDiskSize() const { return Read(_pDiskEntry, &TwkDiskEntry::diskSize); }
int32_t DiskItem::GetBlockSize() const { return Read(_pDiskEntry, &TwkDiskEntry::blockSize); }
bool DiskItem::IsExternal() const { return Read(_pDiskEntry, &TwkDiskEntry::isExternal); }
