#include "LogicalLayer/DeviceModule/VolumeItem.h"

#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"

void VolumeItem::InitState(std::shared_ptr<TwkVolumeEntry> entry) {
  _u32Index = 0;
  _u32SubIndex = 0;
  _pVolumeEntry = std::move(entry);
  _bIsBitLocker = false;
  _pFuncList.clear();
  _pParentDisk.reset();
  _pParentContainer.reset();
}

void VolumeItem::Init(std::shared_ptr<TwkVolumeEntry> entry, const std::shared_ptr<DiskItem>& parent) {
  InitState(std::move(entry));
  _pParentDisk = parent;
}

void VolumeItem::Init(std::shared_ptr<TwkVolumeEntry> entry, const std::shared_ptr<ContainerItem>& parent) {
  InitState(std::move(entry));
  _pParentContainer = parent;
}

void VolumeItem::Copy(const VolumeItem& source) {
  _u32Index = source._u32Index;
  _u32SubIndex = source._u32SubIndex;
  _bIsBitLocker = source.HasBitLocker();
  _controlType = source._controlType;
  _pFuncList.insert(_pFuncList.end(), source._pFuncList.begin(), source._pFuncList.end());
}

std::shared_ptr<VolumeItem> VolumeItem::CopyOf(const VolumeItem& source, const std::shared_ptr<DiskItem>& parent) {
  auto volume = std::make_shared<VolumeItem>();
  volume->Init(source.GetBaseInfo(), parent);
  volume->Copy(source);
  return volume;
}

std::shared_ptr<VolumeItem> VolumeItem::CopyOf(const VolumeItem& source,
                                               const std::shared_ptr<ContainerItem>& parent) {
  auto volume = std::make_shared<VolumeItem>();
  volume->Init(source.GetBaseInfo(), parent);
  volume->Copy(source);
  return volume;
}

void VolumeItem::Uninit() {
  _pVolumeEntry.reset();
  _pParentDisk.reset();
  _pParentContainer.reset();
  _pFuncList.clear();
}

void VolumeItem::SetParentType(int32_t type) {
  if (_pVolumeEntry) _pVolumeEntry->parentType = type;
}

int32_t VolumeItem::GetParentType() const { return _pVolumeEntry ? _pVolumeEntry->parentType : 0; }

bool VolumeItem::GetFatFlag() const {
  std::optional<std::string> name = GetFilesystemName();
  return TwkTextMatch::Contains(name, "FAT32") && !TwkTextMatch::Contains(name, "ExFAT");
}

void VolumeItem::BuiltFuncList(const UiFunc& rules) {
  if (rules.HasFat2ExFat(GetFatFlag())) _pFuncList.push_back(kFeatureFatToExFat);
  std::optional<std::string> name = GetFilesystemName();
  // APFS and HFS volumes are never BitLocker volumes; the test opens the device.
  if (!TwkTextMatch::ContainsNoCase(name, "apfs") && !TwkTextMatch::ContainsNoCase(name, "hfs") &&
      rules.HasTurnOff("/dev/" + GetIdentifier().value_or(std::string()))) {
    _bIsBitLocker = true;
    _pFuncList.push_back(kFeatureBitLockerTurnOff);
  }
  if (rules.HasNTFSWrite(name)) _pFuncList.push_back(kFeatureNtfsWrite);
}

void VolumeItem::BuiltFuncList() { BuiltFuncList(UiFunc::sharedInstance()); }

namespace {
template <typename T>
T Read(const std::shared_ptr<TwkVolumeEntry>& entry, T TwkVolumeEntry::*field) {
  return entry ? (*entry).*field : T();
}
}  // namespace

std::optional<std::string> VolumeItem::GetIdentifier() const { return Read(_pVolumeEntry, &TwkVolumeEntry::diskIdentifier); }
std::optional<std::string> VolumeItem::GetVolumeName() const { return Read(_pVolumeEntry, &TwkVolumeEntry::volumeName); }
std::optional<std::string> VolumeItem::GetRole() const { return Read(_pVolumeEntry, &TwkVolumeEntry::roleName); }
std::optional<std::string> VolumeItem::GetFilesystemName() const { return Read(_pVolumeEntry, &TwkVolumeEntry::filesystemName); }
std::optional<std::string> VolumeItem::GetVolumeUuid() const { return Read(_pVolumeEntry, &TwkVolumeEntry::volumeUuid); }
std::optional<std::string> VolumeItem::GetDiskUuid() const { return Read(_pVolumeEntry, &TwkVolumeEntry::diskUuid); }
std::optional<std::string> VolumeItem::GetMountPoint() const { return Read(_pVolumeEntry, &TwkVolumeEntry::mountPoint); }
std::optional<std::string> VolumeItem::GetContent() const { return Read(_pVolumeEntry, &TwkVolumeEntry::content); }
int64_t VolumeItem::GetDiskSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::diskSize); }
int64_t VolumeItem::GetQuotaSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::quotaSize); }
int64_t VolumeItem::GetReserveSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::reservedSize); }
int64_t VolumeItem::GetTotalSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::totalSize); }
int64_t VolumeItem::GetUsedSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::usedSize); }
int64_t VolumeItem::GetContainerTotalSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::containerTotalSize); }
int64_t VolumeItem::GetContainerUsedSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::containerUsedSize); }
int32_t VolumeItem::GetBlockSize() const { return Read(_pVolumeEntry, &TwkVolumeEntry::blockSize); }
bool VolumeItem::GetBLocked() const { return Read(_pVolumeEntry, &TwkVolumeEntry::bEncrypted); }
bool VolumeItem::GetWriteAble() const { return Read(_pVolumeEntry, &TwkVolumeEntry::IsWriteAble); }
