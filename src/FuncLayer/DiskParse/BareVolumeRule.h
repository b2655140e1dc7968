// BareVolumeRule: whether a whole disk may be taken for one bare volume, the
// question every engine asks before it writes a whole disk in place or copies
// it as one volume.
//
// Block 0 decides. It may hold a volume's boot sector, a partition table, or
// both at once: a disk partitioned after it held one volume keeps that
// volume's boot sector in front of the table, and a volume's boot code may
// happen to read as table entries. Where some system could read a table
// there (vc::MbrTableRule::couldHoldTable) the disk is not a bare volume,
// whatever boot sector stands in front: writing it as one could destroy the
// partitions the table names. A writer then refuses, with the disk untouched;
// a copier copies every block.
//
// A plain function over a lent BlockSource; one thread at a time.
#pragma once

#include <cstdint>

class BlockSource;

namespace BareVolumeRule {

struct Answer {
  bool readable = false;        // block 0 was read whole
  bool volumeBootSector = false;  // block 0 starts a FAT (FAT12 too), exFAT, NTFS or BitLocker volume
  bool couldHoldTable = false;  // some system could read a partition table there
  // Safe to write or copy as the one volume that starts at block 0.
  bool bare() const { return readable && !couldHoldTable; }
  // Both a volume's boot sector and possibly a table: only a copy of every
  // block keeps what the disk holds.
  bool ambiguous() const { return readable && volumeBootSector && couldHoldTable; }
};

// `disk`: the whole disk, block 0 its first sector.
Answer Ask(BlockSource* disk);

}  // namespace BareVolumeRule
