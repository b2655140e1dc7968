// FsMaker: writes a new FAT12/16/32, exFAT or NTFS file system into a window
// of a backing file, with the Linux mkfs tools.
//
// The tool runs on a sparse scratch file of the window's size, then the
// window is cleared and the scratch file's data copied in; bytes outside the
// window are never touched. Record-only file systems (HFS+, APFS) and raw
// partitions get a cleared window, so no old signature survives.
#pragma once

#include <cstdint>
#include <string>

namespace macsim {

struct FsSpec {
  std::string kind;        // "msdos", "exfat", "ntfs", or "" (clear only)
  std::string fatVersion;  // "FAT12", "FAT16", "FAT32", or "" (mkfs.fat chooses)
  std::string label;       // already valid for the file system
  uint32_t sectorSize = 512;
  uint64_t hiddenSectors = 0;  // start of the partition in sectors
};

namespace FsMaker {

// `scratchFolder` must be on a file system that can hold a sparse file of `length` bytes.
bool make(const FsSpec& spec, const std::string& path, uint64_t offset, uint64_t length,
          const std::string& scratchFolder, std::string* why);

}  // namespace FsMaker
}  // namespace macsim
