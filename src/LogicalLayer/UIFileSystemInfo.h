// UIFileSystemInfo: one file system a volume of a disk can be formatted with,
// as handed to the interface. A plain value; copies are independent.
#pragma once

#include <optional>
#include <string>

struct UIFileSystemInfo {
  std::optional<std::string> fsUserVisibleName = std::string();  // such as "APFS (Encrypted)"
  std::optional<std::string> fsPersonality = std::string();      // passed to the disk tool when formatting
  bool isEncrypted = false;                                      // formats an encrypted volume
};
