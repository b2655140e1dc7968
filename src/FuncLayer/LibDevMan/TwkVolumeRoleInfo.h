// TwkVolumeRoleInfo: the APFS view of one volume ("diskutil apfs list"):
// its first role, quota, reserve and bytes in use.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class TwkVolumeRoleInfo {
 public:
  std::optional<std::string> diskIdentifer = std::string();  // "DeviceIdentifier"
  std::optional<std::string> volumeName = std::string();     // "Name"
  bool isEncrpted = false;                                   // "FileVault"
  bool isLocked = false;                                     // "Locked"
  bool isQuota = false;                                      // a quota or a reserve above 0
  std::optional<std::string> volumeRoles = std::string();    // first entry of "Roles"
  int64_t capacityQuota = 0;                                 // "CapacityQuota"
  int64_t capacityReserve = 0;                               // "CapacityReserve"
  int64_t capacityInUse = 0;                                 // "CapacityInUse", or df's used bytes for a quota volume
  int64_t capacityTotal = 0;                                 // df's capacity
};

// Role records by volume identifier.
using TwkRoleTable = std::map<std::string, TwkVolumeRoleInfo, std::less<>>;
