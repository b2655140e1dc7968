// QMX::MbrPartitionTable: the classic partition table with extended chains.
//
// Load lists every partition the kernel and libblkid list (vc::MbrListing
// says which entries those are): every entry of sector 0 with a size,
// whatever its type, and behind each extended one the chain of extended
// boot records (EBRs), whose entries in any of the four slots may be data
// (a logical partition, numbered from 5 in chain order) or the link to the
// next EBR. Where the readers of the disk part ways (an entry some read and
// others drop, a second link or container) or the chain ends early (a link
// off the disk or back to an EBR already read), the list is marked
// incomplete; more than 125 EBRs are an error
// (TableError::Kind::ChainTooLong). An EBR without its signature makes the
// disk no MBR disk here. Logical sectors are 64-bit (EBR sector + relative
// start). The list is sorted by first sector once, at the end of Load.
// Every EBR the walk read is kept by its sector, in chain order: a copy takes
// them wherever they lie, however far from the logical partition they hold.
// Sectors are the device's own: on a DiskDevice counting in 4096-byte blocks
// each record fills the first 512 bytes of its block and every start and
// length counts blocks, as the kernel reads such a disk.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "FuncLayer/LibPartitionTable/MbrHeader.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"
#include "Platform/MbrListing.h"

namespace QMX {

class MbrPartitionTable : public PartitionTable {
 public:
  static constexpr int kMaxExtendedBootRecords = vc::MbrListing::kMaxRecords;

  explicit MbrPartitionTable(DiskDevice* device);

  bool Load() override;
  uint64_t GetPartitionCount() const override { return partitions_.size(); }
  Partition* GetPartition(int index) override;
  bool IsIncomplete() const override { return chainDamaged_; }
  // The sectors of the EBRs the last Load read, in chain order.
  const std::vector<uint64_t>& GetExtendedBootRecords() const { return ebrSectors_; }
  // The extended containers of sector 0 as (first sector, sectors): a disk
  // must hold them whole, although they are not in the partition list.
  const std::vector<std::pair<uint64_t, uint64_t>>& GetExtendedContainers() const { return containers_; }
  // Position in the list of the first partition with the smallest (largest)
  // first sector; 0xFFFFFFFF without partitions.
  uint32_t GetLeftmostPartitionIndex() const;
  uint32_t GetRightmostPartitionIndex() const;
  // Sector 0 for the disk converted to GPT: the MBR as read with one 0xEE
  // entry over the whole disk (at most 0xFFFFFFFF sectors).
  MbrHeader MakeProtectiveMbr() const;

 private:
  bool loadTable();
  MbrHeader readRecord(uint64_t sector, const char* where, const char* text);

  std::vector<std::unique_ptr<Partition>> partitions_;
  std::vector<uint64_t> ebrSectors_;
  std::vector<std::pair<uint64_t, uint64_t>> containers_;
  DiskDevice* device_;
  std::unique_ptr<MbrHeader> mbr_;
  bool chainDamaged_ = false;
};

}  // namespace QMX
