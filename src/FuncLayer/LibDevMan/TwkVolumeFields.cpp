#include "FuncLayer/LibDevMan/TwkVolumeFields.h"

#include "FuncLayer/LibDevMan/TwkPlistField.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"

using F = TwkPlistField;

void TwkVolumeFields::Read(TwkVolumeEntry& volume, const vc::PlistValue& info) {
  volume.diskIdentifier = F::Text(info, "DeviceIdentifier");
  volume.bInternal = F::Bool(info, "Internal");
  volume.bEncrypted = F::Bool(info, "FileVault");
  volume.parentIdentifier = F::Text(info, "ParentWholeDisk");
  volume.volumeUuid = F::Text(info, "VolumeUUID");
  volume.diskUuid = F::Text(info, "DiskUUID");
  volume.volumeName = F::Text(info, "VolumeName");
  volume.mountPoint = F::Text(info, "MountPoint");
  volume.partionOffset = F::Int64(info, "PartitionMapPartitionOffset");
  volume.content = F::Text(info, "Content");
  volume.filesystemName = F::Text(info, "FilesystemUserVisibleName");
  volume.diskSize = F::Int64(info, "Size");
  volume.totalSize = F::Int64(info, "TotalSize");
  volume.usedSize = F::Int64(info, "CapacityInUse");
  if (F::Has(info, "FreeSpace")) volume.freeSize = F::Int64(info, "FreeSpace");
  volume.blockSize = F::Int32(info, "VolumeAllocationBlockSize");
  // The value, not the key: read-only media carry "Writable" false.
  volume.IsWriteAble = F::Bool(info, "Writable");
  SetMountState(volume);
}

void TwkVolumeFields::SetMountState(TwkVolumeEntry& volume) {
  const bool mounted = volume.mountPoint && !volume.mountPoint->empty();
  volume.iMountState = mounted ? TwkVolumeEntry::kMounted : TwkVolumeEntry::kNotMounted;
}

void TwkVolumeFields::NameUnknown(TwkVolumeEntry& volume) {
  const bool noUuid = !volume.volumeUuid || volume.volumeUuid->empty();
  if (noUuid && !TwkTextMatch::ContainsNoCase(volume.filesystemName, "ntfs")) volume.filesystemName = "UnKnown";
}

void TwkVolumeFields::NameReserved(TwkVolumeEntry& volume) {
  if (!volume.filesystemName && volume.content == "Microsoft Reserved") volume.filesystemName = "Other";
}

void TwkVolumeFields::TakeDf(TwkVolumeEntry& volume, const TwkDfTable& df) {
  if (!volume.diskIdentifier) return;
  const auto row = df.find(*volume.diskIdentifier);
  if (row == df.end()) return;
  volume.totalSize = row->second.capacitySize;
  volume.usedSize = row->second.usedSize;
}

void TwkVolumeFields::TakeRole(TwkVolumeEntry& volume, const TwkRoleTable* roles) {
  if (!roles || !volume.diskIdentifier) return;
  const auto found = roles->find(*volume.diskIdentifier);
  if (found == roles->end()) return;
  const TwkVolumeRoleInfo& role = found->second;
  volume.isQuota = role.isQuota;
  volume.roleName = role.volumeRoles;
  if (!role.isQuota) return;
  volume.usedSize = role.capacityInUse;
  if (role.capacityQuota > 0) {
    volume.totalSize = role.capacityQuota;
    volume.quotaSize = role.capacityQuota;
  }
  volume.reservedSize = role.capacityReserve;
}
