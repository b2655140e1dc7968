// QMX::MbrPartitionTable: the classic partition table with extended chains.
//
// Load reads the four primary entries of sector 0 and, behind each extended
// entry, the chain of extended boot records (EBRs). In an EBR's two entries
// the first one of an extended type with a size is the link to the next EBR;
// every other entry with a size is a logical partition, whatever its type or
// place, numbered from 5 in chain order (as the kernel and sfdisk number
// them). An empty entry ends nothing: the walk follows the link past it and
// ends at an EBR without a link. A link that leaves the disk or returns to an
// EBR already read also ends the walk, with what was found so far, but marks
// the list incomplete; more than 125 EBRs are an error
// (TableError::Kind::ChainTooLong). Logical sectors are 64-bit (EBR sector +
// relative start). The list is sorted by first sector once, at the end of Load.
// Every EBR the walk read is kept by its sector, in chain order: a copy takes
// them wherever they lie, however far from the logical partition they hold.
// Sectors are the device's own: on a DiskDevice counting in 4096-byte blocks
// each record fills the first 512 bytes of its block and every start and
// length counts blocks, as the kernel reads such a disk.
#pragma once

#include <memory>
#include <vector>

#include "FuncLayer/LibPartitionTable/MbrHeader.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"

namespace QMX {

class MbrPartitionTable : public PartitionTable {
 public:
  static constexpr int kMaxExtendedBootRecords = 125;

  explicit MbrPartitionTable(DiskDevice* device);

  bool Load() override;
  uint64_t GetPartitionCount() const override { return partitions_.size(); }
  Partition* GetPartition(int index) override;
  bool IsIncomplete() const override { return chainDamaged_; }
  // The sectors of the EBRs the last Load read, in chain order.
  const std::vector<uint64_t>& GetExtendedBootRecords() const { return ebrSectors_; }
  // Position in the list of the first partition with the smallest (largest)
  // first sector; 0xFFFFFFFF without partitions.
  uint32_t GetLeftmostPartitionIndex() const;
  uint32_t GetRightmostPartitionIndex() const;
  // Sector 0 for the disk converted to GPT: the MBR as read with one 0xEE
  // entry over the whole disk (at most 0xFFFFFFFF sectors).
  MbrHeader MakeProtectiveMbr() const;

 private:
  bool loadTable();
  bool parseChain(uint64_t start, uint64_t totalSectors);
  MbrHeader readRecord(uint64_t sector, const char* where, const char* text);
  void addPartition(const MbrPartitionEntry& entry, uint64_t sector, uint32_t index, uint32_t slot);

  uint64_t extendedStart_ = 0;
  std::vector<std::unique_ptr<Partition>> partitions_;
  std::vector<uint64_t> ebrSectors_;
  DiskDevice* device_;
  std::unique_ptr<MbrHeader> mbr_;
  uint32_t nextLogicalSlot_ = 5;
  bool chainDamaged_ = false;
};

}  // namespace QMX
