#include "FuncLayer/LibDevMan/TwkApfsRoleTable.h"

#include "FuncLayer/LibDevMan/TwkPlistField.h"

namespace {

TwkVolumeRoleInfo roleOf(const vc::PlistValue& volume, const TwkDfTable& df) {
  TwkVolumeRoleInfo info;
  info.diskIdentifer = TwkPlistField::Text(volume, "DeviceIdentifier");
  info.volumeName = TwkPlistField::Text(volume, "Name");
  info.isEncrpted = TwkPlistField::Bool(volume, "FileVault");
  info.isLocked = TwkPlistField::Bool(volume, "Locked");
  const vc::PlistArray& roles = TwkPlistField::List(volume, "Roles");
  if (!roles.empty()) info.volumeRoles = roles.front().string();
  info.capacityQuota = TwkPlistField::Int64(volume, "CapacityQuota");
  info.capacityReserve = TwkPlistField::Int64(volume, "CapacityReserve");
  info.capacityInUse = TwkPlistField::Int64(volume, "CapacityInUse");
  info.isQuota = info.capacityQuota > 0 || info.capacityReserve > 0;
  if (info.diskIdentifer) {
    if (const auto row = df.find(*info.diskIdentifer); row != df.end()) {
      info.capacityTotal = row->second.capacitySize;
      if (info.isQuota) info.capacityInUse = row->second.usedSize;
    }
  }
  return info;
}

}  // namespace

TwkRoleTable TwkApfsRoleTable::Parse(const std::optional<vc::PlistValue>& apfsList, const TwkDfTable& df) {
  TwkRoleTable table;
  if (!apfsList) return table;
  for (const vc::PlistValue& container : TwkPlistField::List(*apfsList, "Containers")) {
    for (const vc::PlistValue& volume : TwkPlistField::List(container, "Volumes")) {
      TwkVolumeRoleInfo info = roleOf(volume, df);
      if (info.diskIdentifer) table.insert_or_assign(*info.diskIdentifer, std::move(info));
    }
  }
  return table;
}
