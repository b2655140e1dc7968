// VolumeCopyPlan: the blocks a clone copies for one volume.
//
// The volume's boot sector decides: an OEM name holding "NTFS" is copied by
// the used units of its bitmap (plus its backup boot sector, which lies past
// the clusters), one holding "MSDOS5.0" or "BSD" by the used runs of its FAT;
// anything else, and any NTFS or FAT volume whose map cannot be read or does
// not fit its partition, block for block. So is every volume whose map
// AllocationTrust does not trust (not shut down cleanly: marked dirty,
// hibernated, work in its journal, FAT clean or hard-error bit cleared).
// A volume copied by used clusters
// always includes its first block. Ranges are absolute device blocks, sorted,
// merged, and never leave the partition.
//
// Make only reads through the lent CDiskIO; the plan is a plain value.
#pragma once

#include <cstdint>
#include <vector>

#include "FuncLayer/DiskParse/AllocationTrust.h"

class CDiskIO;

struct BlockRange {
  uint64_t first = 0;
  uint64_t count = 0;
  bool operator==(const BlockRange&) const = default;
};

class VolumeCopyPlan {
 public:
  enum class Kind { Sector, Ntfs, Fat };

  // The volume that fills blocks [first, first + length) of `source`.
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
  static Probe probe(CDiskIO* source, uint64_t first);
  // Adds the blocks covering bytes [begin, end) of the volume.
  void addBytes(uint64_t begin, uint64_t end, uint32_t blockSize);
  bool trusted(CDiskIO* source, AllocationTrust::FileSystem expected) const;
  bool fromNtfs(CDiskIO* source, uint32_t blockSize);
  bool fromFat(CDiskIO* source, uint32_t blockSize);
  void normalise();

  Kind kind_ = Kind::Sector;
  bool refused_ = false;
  uint64_t first_ = 0;
  uint64_t length_ = 0;
  std::vector<BlockRange> ranges_;
};
