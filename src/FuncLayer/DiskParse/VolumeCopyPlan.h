// VolumeCopyPlan: the blocks a clone copies for one partition.
//
// A subtraction: every block of the partition, less the free clusters of its
// volume where the volume's own map shows them and AllocationTrust trusts
// that map. The volume's boot sector decides which map: an OEM name holding
// "NTFS" leaves out the free units of its bitmap (8 clusters each), one
// holding "MSDOS5.0" or "BSD" the free clusters of its FAT. Only blocks that
// lie wholly in free clusters are left out; whatever lies outside the
// clusters (boot and reserved sectors, FATs, a FAT16 root directory, sectors
// past the last cluster, NTFS's backup boot sector, anything between the
// volume's end and the partition's) is copied. Any other volume, an NTFS or
// FAT one whose map cannot be read or does not fit the partition, and one
// whose map is not trusted (not shut down cleanly: marked dirty, hibernated,
// work in its journal, FAT clean or hard-error bit cleared) is copied block
// for block. Ranges are absolute device blocks, sorted, merged, and never
// leave the partition; the first block is always in them.
//
// A partition whose type says it may hold several volumes (a dynamic disk's
// LDM partition, LVM, RAID) is not a volume: its callers take it Whole.
//
// Make only reads through the lent CDiskIO; the plan is a plain value.
#pragma once

#include <cstdint>
#include <vector>

#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/UsedRunMap.h"

class CDiskIO;

struct BlockRange {
  uint64_t first = 0;
  uint64_t count = 0;
  bool operator==(const BlockRange&) const = default;
};

class VolumeCopyPlan {
 public:
  enum class Kind { Sector, Ntfs, Fat };

  // The partition that fills blocks [first, first + length) of `source`.
  static VolumeCopyPlan Make(CDiskIO* source, uint64_t first, uint64_t length);
  // The whole range, block for block.
  static VolumeCopyPlan Whole(uint64_t first, uint64_t length);

  Kind kind() const { return kind_; }
  // The boot sector named NTFS or FAT but its used clusters could not be read
  // or trusted.
  bool usedMapRefused() const { return refused_; }
  const std::vector<BlockRange>& ranges() const { return ranges_; }
  uint64_t blocks() const;

 private:
  enum class Probe { Other, Ntfs, Fat };
  // The part of a volume its map covers, in bytes from the volume's start,
  // with the used stretches in it.
  struct Map {
    uint64_t begin = 0, end = 0;
    std::vector<std::pair<uint64_t, uint64_t>> used;  // [from, to) bytes, ascending
  };
  static Probe probe(CDiskIO* source, uint64_t first);
  bool trusted(CDiskIO* source, AllocationTrust::FileSystem expected) const;
  bool fromNtfs(CDiskIO* source, uint32_t blockSize, Map& map) const;
  bool fromFat(CDiskIO* source, uint32_t blockSize, Map& map) const;
  // The partition less every block that lies wholly in a free stretch of `map`.
  void subtract(const Map& map, uint32_t blockSize);

  Kind kind_ = Kind::Sector;
  bool refused_ = false;
  uint64_t first_ = 0;
  uint64_t length_ = 0;
  std::vector<BlockRange> ranges_;
};
