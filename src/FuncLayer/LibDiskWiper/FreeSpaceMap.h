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
// The map on disk is trusted only where AllocationTrust says so: after a
// crash, a pulled cable or a Windows hibernation clusters may be in use that
// the map does not show yet, and wiping them would destroy files. Such a
// volume gives nothing, with its own reason (NotClean, NotShutDown). So does
// a clean volume whose records name clusters its map calls free (NeedsCheck):
// only a check tool can tell which of those clusters a file still holds.
//
// A target that BareVolumeRule does not take for one bare volume (some
// system could read a partition table in its first sector, whatever boot
// sector stands in front) gives nothing either, with its own reason.
//
// Threads: a plain function over a lent BlockSource, one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BlockSource;

struct ByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

class FreeSpaceMap {
 public:
  enum class FileSystem { Fat, ExFat, Ntfs };
  // Why Read gave nothing.
  enum class Refusal { None, NoMap, NotClean, NotShutDown, NeedsCheck, PartitionTable };

  FileSystem fileSystem = FileSystem::Fat;
  uint64_t clusterBytes = 0;
  std::vector<ByteRange> free;  // ascending, apart, whole clusters

  // The map of the volume that fills the first `targetBytes` of `device`.
  // `found` gets what the volume's check found, in words, when it says.
  static std::optional<FreeSpaceMap> Read(BlockSource* device, uint64_t targetBytes, Refusal* why = nullptr,
                                          std::string* found = nullptr);
  static std::string Name(FileSystem fileSystem);
  uint64_t freeBytes() const;
};
