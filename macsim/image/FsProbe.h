// FsProbe: which file system the bytes of a window hold (blkid -p).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace macsim {

struct ProbedFs {
  std::string kind;        // "msdos", "exfat", "ntfs", "hfs", "apfs", or "" (none known)
  std::string fatVersion;  // "FAT12", "FAT16", "FAT32"
  std::string label;
  std::string uuid;        // serial as blkid prints it
};

namespace FsProbe {

// Empty kind when the window holds no file system blkid knows.
ProbedFs probe(const std::string& path, uint64_t offset, uint64_t length);
// Decodes blkid's "\x20" escapes of its udev output.
std::string unescape(const std::string& text);

}  // namespace FsProbe
}  // namespace macsim
