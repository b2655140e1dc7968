// TwkApfsRoleTable: the role records of every APFS volume, from
// "diskutil apfs list -plist" and the free-space listing.
//
// A volume has a quota when its quota or its reserve is above 0; for such a
// volume the free-space listing's used bytes replace the disk tool's. A
// volume without "DeviceIdentifier" is left out; a later record of the same
// identifier replaces an earlier one. Stateless; any thread.
#pragma once

#include <optional>

#include "FuncLayer/LibDevMan/TwkDfResultEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeRoleInfo.h"
#include "Platform/Plist.h"

class TwkApfsRoleTable {
 public:
  // An absent listing gives the empty table.
  static TwkRoleTable Parse(const std::optional<vc::PlistValue>& apfsList, const TwkDfTable& df);
};
