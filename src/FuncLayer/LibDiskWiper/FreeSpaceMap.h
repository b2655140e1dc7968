// FreeSpaceMap: the free clusters of the file system on a wipe target, as
// byte ranges of the target, for a wipe that leaves every file in place.
//
// The boot sector decides: "NTFS" and "EXFAT" by their names, FAT16 and
// FAT32 when CFatParse accepts the layout. The maps are those the volume
// readers keep (NTFS's and exFAT's allocation bitmaps, the FAT itself);
// anything a file system holds outside its clusters (boot regions, FATs,
// NTFS's backup boot sector) is never in the map. A file system that does
// not fit the target, or whose map cannot be read, gives nothing: the
// caller then writes nothing.
//
// The map on disk is trusted only on a volume that was cleanly unmounted:
// after a crash or a pulled cable clusters may be in use that the map does
// not show yet, and wiping them would destroy files. A volume marked dirty
// (FAT's boot sector or FAT entry 1, exFAT's VolumeDirty or MediaFailure,
// NTFS's $Volume), or whose mark cannot be read soundly, gives nothing
// either, with its own reason. So does an NTFS volume that Windows
// hibernated or did not shut down fully (CNtfsParse::GetShutdownState).
//
// A target whose first sector holds a valid partition table
// (vc::MbrTableRule) is a partitioned disk, whatever boot sector stands in
// front of the table: it gives nothing, with its own reason.
//
// Threads: a plain function over a lent CDiskIO, one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CDiskIO;

struct ByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

class FreeSpaceMap {
 public:
  enum class FileSystem { Fat, ExFat, Ntfs };
  // Why Read gave nothing.
  enum class Refusal { None, NoMap, NotClean, NotShutDown, PartitionTable };

  FileSystem fileSystem = FileSystem::Fat;
  uint64_t clusterBytes = 0;
  std::vector<ByteRange> free;  // ascending, apart, whole clusters

  // The map of the volume that fills the first `targetBytes` of `device`.
  static std::optional<FreeSpaceMap> Read(CDiskIO* device, uint64_t targetBytes, Refusal* why = nullptr);
  static std::string Name(FileSystem fileSystem);
  uint64_t freeBytes() const;
};
