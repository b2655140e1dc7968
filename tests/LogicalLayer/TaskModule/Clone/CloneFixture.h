// Disks for the clone tests and the oracles that read them back: a source
// disk whose FAT32, exFAT and NTFS volumes hold known files (made by
// mkfs.fat, mtools, ntfscp and, for exFAT, our converter checked by
// fsck.exfat), and readers of a cloned disk's volumes through independent
// tools (sgdisk, fsck.fat, fsck.exfat, ntfsfix, mtools, sleuthkit, ntfscat).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"

namespace vctest {

using FileSet = std::map<std::string, std::string>;  // path in the volume -> bytes

// argv, never a shell; MTOOLS_SKIP_CHECK set.
vc::ProcessResult tool(const std::vector<std::string>& argv);
std::string pattern(size_t size, uint32_t seed);

// A GPT disk made by sgdisk, mkfs.fat, mkntfs, mtools and ntfscp: the EFI
// system partition, FAT32 "WINDATA", exFAT "Photos 2024" (a FAT32 volume
// converted by our converter, checked by fsck.exfat) and NTFS "Windows
// Data", each holding the files below; attached to the machine.
inline constexpr uint64_t kSourceBytes = 540ull << 20;
struct Source {
  std::string disk;  // its identifier
  FileSet fat;
  FileSet exfat;
  FileSet ntfs;
};
Source makeSource(const MacsimMachine& machine);

struct Window {
  uint64_t offset = 0;  // bytes
  uint64_t size = 0;
  std::string kind;     // the machine's volume kind: "msdos", "exfat", "ntfs", "" (none)
};
// The partitions of `disk` as the machine reads its bytes now, by index.
std::map<int, Window> partitionsOf(const MacsimMachine& machine, const std::string& disk);
std::string imageOf(const MacsimMachine& machine, const std::string& disk);

// Copies a window of `image` into a new sparse file.
void extract(const std::string& image, const Window& window, const std::string& to);

// Empty when the tool finds the volume clean, else its output (fsck.fat:
// also when it names a fault it leaves alone, exiting 0).
std::string sgdiskProblems(const std::string& image);
std::string fsckProblems(const std::string& image, const Window& window, const std::string& scratch);

// Every file the volume holds that differs from `expected` or is missing,
// read with mtools (FAT), sleuthkit's icat (exFAT) or ntfscat (NTFS).
std::vector<std::string> differingFiles(const std::string& image, const Window& window, const FileSet& expected,
                                        const std::string& scratch);

}  // namespace vctest
