// FsMaker: writes a new FAT12/16/32, exFAT or NTFS file system into a window
// of a backing file, with the Linux mkfs tools.
//
// The tool runs on a sparse scratch file of the window's size (prepare), then
// the window is cleared and the scratch file's data copied in (place), which
// returns once the device took them (ImageFile); bytes outside the window
// are never touched. Preparing every file system of a
// layout before the first byte of the disk is written means a size a file
// system cannot live in is refused with the disk unchanged. Record-only file
// systems (HFS+, APFS) and raw partitions get a cleared window, so no old
// signature survives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/ScratchFile.h"

namespace macsim {

struct FsSpec {
  std::string kind;        // "msdos", "exfat", "ntfs", or "" (clear only)
  std::string fatVersion;  // "FAT12", "FAT16", "FAT32", or "" (mkfs.fat chooses)
  std::string label;       // already valid for the file system
  uint32_t sectorSize = 512;
  uint64_t hiddenSectors = 0;  // start of the partition in sectors
};

namespace FsMaker {

// A file system made on a scratch file, waiting to be placed (none for "clear only").
struct Prepared {
  std::unique_ptr<ScratchFile> scratch;
  uint64_t length = 0;
  std::string fatVersion;  // the FAT the tool made ("FAT12", "FAT16", "FAT32"); empty for others
};

// `scratchFolder` must be on a file system that can hold a sparse file of `length` bytes.
std::optional<Prepared> prepare(const FsSpec& spec, uint64_t length, const std::string& scratchFolder,
                                std::string* why);
bool place(const Prepared& prepared, const std::string& path, uint64_t offset, std::string* why);
// prepare, then place.
bool make(const FsSpec& spec, const std::string& path, uint64_t offset, uint64_t length,
          const std::string& scratchFolder, std::string* why);

}  // namespace FsMaker
}  // namespace macsim
