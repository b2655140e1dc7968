// TwkSystemDiskEntry: one APFS volume with the role "System".
#pragma once

#include <optional>
#include <string>

class TwkSystemDiskEntry {
 public:
  std::optional<std::string> diskIdentifier;  // "DeviceIdentifier"
  std::optional<std::string> diskUuid;        // "DiskUUID"
};
