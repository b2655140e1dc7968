// DiskPerfEntry: one volume offered for the speed test, as the screen fills
// it from the volume's interface record and the engine reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DiskPerfEntry {
  std::optional<std::string> volumeName = std::string("Untitled");
  std::optional<std::string> moutPointPath;       // "/" for the startup volume
  std::optional<std::string> diskIdentifer;       // the volume's, e.g. disk2s1
  std::optional<std::string> phydiskIdentifier;   // the physical disk's
  std::optional<std::string> phydiskName;
  std::optional<std::string> phydiskType;
  int64_t phydiskSize = 0;
  int64_t volumeSize = 0;
  bool isExternal = false;
  bool bEncrypted = false;
  std::optional<std::string> decrptPwd;            // never logged

  // "Data, (Internal disk, 500.11 GB, Disk A)"; an absent text shows empty.
  std::string getFormatedInfo() const;
};
