// FatNameRule: the volume-name rule of FAT volumes, applied before a rename
// or an erase that gives a FAT volume a name.
//
// The name is upper-cased and every "." removed; a name that then holds any
// character but A-Z and 0-9 is refused; a longer one is cut to 11 characters.
// Upper-casing touches only a-z, so a letter outside them (also one that
// would upper-case to A-Z) stays and refuses the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class FatNameRule {
 public:
  // The name to give the volume, or nothing when the rule refuses it.
  static std::optional<std::string> Apply(std::string_view name);
  // The rename applies the rule when the current file system reads
  // "MS-DOS" or "FAT)", the erase when the target personality reads "MS-DOS"
  // or "FAT32" (any case).
  static bool AppliesToCurrentFileSystem(std::string_view fileSystemName);
  static bool AppliesToPersonality(std::string_view personality);
};
