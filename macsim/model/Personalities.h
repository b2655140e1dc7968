// Personalities: the file-system words the disk tool's erase and partition
// verbs take, and the names it prints for existing file systems.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace macsim {

struct Personality {
  Personality() = default;
  explicit Personality(std::string k, std::string fat = {}, bool cs = false, bool j = false)
      : kind(std::move(k)), fatVersion(std::move(fat)), caseSensitive(cs), journaled(j) {}

  std::string kind;          // "apfs", "hfs", "msdos", "exfat", "ntfs", "free", "raw"
  std::string fatVersion;    // msdos: "FAT12", "FAT16", "FAT32" or "" (chosen by size)
  bool caseSensitive = false;
  bool journaled = false;
  std::string rawType;       // "raw": the partition type given as %TYPE%
};

struct FsNames {
  std::string userVisible;   // "MS-DOS (FAT32)", "APFS (Case-sensitive)", …
  std::string name;          // FilesystemName: "MS-DOS FAT32", "Journaled HFS+", …
  std::string type;          // FilesystemType: "msdos", "hfs", "apfs", "exfat", "ntfs"
};

namespace Personalities {

// Case is ignored; `extra` holds the machine's additional personalities ("NTFS").
std::optional<Personality> find(const std::string& word, const std::vector<std::string>& extra);
FsNames names(const std::string& kind, const std::string& fatVersion, bool caseSensitive, bool journaled);
// The rows "diskutil listFilesystems" prints: personality, user-visible name, bundle.
struct Row {
  std::string personality, userVisible, bundle, alias;
};
std::vector<Row> table(const std::vector<std::string>& extra);

}  // namespace Personalities
}  // namespace macsim
