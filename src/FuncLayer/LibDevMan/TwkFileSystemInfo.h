// TwkFileSystemInfo: one file system that may be created on a disk.
//
// The entries at the end of every disk's list (the other file systems of one
// scan) are the same objects in the lists of all disks of that scan, so they
// are shared as const: nothing changes them after the scan.
#pragma once

#include <optional>
#include <string>

class TwkFileSystemInfo {
 public:
  std::optional<std::string> fsUserVisibleName = std::string();  // such as "APFS (Case-sensitive)"
  std::optional<std::string> fsPersonality = std::string();      // the erase commands' name, such as "APFSX"
  bool isEncrypted = false;                                      // created encrypted, with a password
};
