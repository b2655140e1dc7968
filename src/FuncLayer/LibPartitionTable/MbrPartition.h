// QMX::MbrPartition: a primary or logical partition of an MBR disk.
//
// Remembers the sector and slot its entry came from so that it can rewrite
// that entry (and nothing else) on disk. Writes need the DiskDevice opened.
// Owned by its table; one thread at a time.
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/MbrHeader.h"
#include "FuncLayer/LibPartitionTable/Partition.h"

class DiskDevice;

namespace QMX {

class MbrPartition : public Partition {
 public:
  // `entry` as stored in sector `ebrSector` (0 for a primary), whose first
  // sector is relative to that sector; `entryIndex` is its slot there (0..3).
  MbrPartition(const MbrPartitionEntry& entry, DiskDevice* device, uint64_t ebrSector,
               uint32_t entryIndex, uint32_t slot = 0);

  uint64_t GetFirstLBA() const override { return firstLBA_; }
  uint64_t GetLengthLBA() const override { return entry_.sectorCount; }
  PartitionType GetType() const override { return static_cast<PartitionType>(entry_.type); }
  uint32_t GetSlot() const override { return slot_; }
  // Stores the type and rewrites the entry; on failure the old type stays.
  bool SetType(PartitionType type) override;

  // Rewrites type, start and count of this entry in its sector.
  bool UpdatePartition();
  // Moves the start up by `sectors`, keeping the last sector in place.
  bool ShrinkFromLeft(uint32_t sectors);
  // Shortens the partition by `sectors`.
  bool ShrinkFromRight(uint32_t sectors);

  uint64_t GetEbrSector() const { return ebrSector_; }
  uint32_t GetEntryIndex() const { return entryIndex_; }

 private:
  void writeEntry();

  MbrPartitionEntry entry_;
  uint64_t firstLBA_;
  uint64_t ebrSector_;
  uint32_t entryIndex_;
  uint32_t slot_;
  DiskDevice* device_;
};

}  // namespace QMX
