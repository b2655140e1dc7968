/*
 * Reads sector 0 and lets vc::MbrListing decide what it lists, handing it further records through
 * a callback. The listed entries become MbrPartition objects sorted by start, and positions in
 * that order are what GetPartition takes and the leftmost and rightmost queries return. Load runs
 * under guarded, so a failed read ends as false with an error set. The sector kept in mbr_ is
 * later the base of MakeProtectiveMbr, which carries over the disk's boot code only after a Load
 * has read it.
 */
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/MbrPartition.h"
#include "FuncLayer/LibPartitionTable/SectorIO.h"
#include "Platform/MbrListing.h"

namespace QMX {

MbrPartitionTable::MbrPartitionTable(DiskDevice* device) : device_(device) {}

bool MbrPartitionTable::Load() {
  partitions_.clear();
  ebrSectors_.clear();
  containers_.clear();
  chainDamaged_ = false;
  const bool ok = guarded([this] { return device_ && loadTable(); });
  if (!ok) partitions_.clear();
  // Sorted once here: callers index the list many times (by slot, in order).
  std::stable_sort(partitions_.begin(), partitions_.end(),
                   [](const auto& a, const auto& b) { return a->GetFirstLBA() < b->GetFirstLBA(); });
  return ok;
}

// Every entry as the kernel and libblkid list it (vc::MbrListing decides).
bool MbrPartitionTable::loadTable() {
  if (!mbr_) mbr_ = std::make_unique<MbrHeader>();
  *mbr_ = readRecord(0, "Load", "Read MBR failed");
  using Listing = vc::MbrListing::Listing;
  const Listing listing = vc::MbrListing::read(
      reinterpret_cast<const uint8_t*>(mbr_.get()), device_->GetTotalSectors(), [this](uint64_t sector, uint8_t* out) {
        const MbrHeader record = readRecord(sector, "ParseLogicPartition", "Read EBR failed");
        std::memcpy(out, &record, sizeof record);
        return true;
      });
  // Stored before the checks below, so the records walked stay available even when the load then
  // fails.
  ebrSectors_ = listing.records;
  if (listing.end == Listing::End::TooLong) {
    chainDamaged_ = true;
    throw PartitionTableError::ChainTooLong;
  }
  // Returning false without a throw leaves lastError_ empty, which PartitionTable::Load takes as
  // leave to try GPT.
  if (!listing.usable()) return false;
  chainDamaged_ = listing.end == Listing::End::Incomplete;
  for (const vc::MbrListing::Entry& e : listing.partitions) {
    MbrPartitionEntry entry{};
    entry.status = e.status;
    entry.type = e.type;
    // Made relative again because the MbrPartition constructor adds recordSector back: first 4096
    // in record 2048 is stored as 2048 and comes out as 4096.
    entry.firstSector = static_cast<uint32_t>(e.first - e.recordSector);
    entry.sectorCount = static_cast<uint32_t>(e.count);
    partitions_.push_back(std::make_unique<MbrPartition>(entry, device_, e.recordSector, e.entryIndex, e.number));
  }
  for (const vc::MbrListing::Entry& c : listing.containers) containers_.push_back({c.first, c.count});
  return true;
}

// A record fills the first 512 bytes of its block, whatever the block's size.
MbrHeader MbrPartitionTable::readRecord(uint64_t sector, const char* where, const char* text) {
  const std::vector<uint8_t> block = ReadBlocksOrThrow(*device_, sector, 1, where, text);
  MbrHeader record{};
  // A block under 512 bytes cannot supply a whole record, and the copy below would read past its
  // end.
  if (block.size() < sizeof record) throw IOException(IOError::Read, text, where);
  std::memcpy(&record, block.data(), sizeof record);
  return record;
}

Partition* MbrPartitionTable::GetPartition(int index) {
  if (index < 0 || static_cast<uint64_t>(index) >= partitions_.size()) return nullptr;
  return partitions_[static_cast<size_t>(index)].get();
}

uint32_t MbrPartitionTable::GetLeftmostPartitionIndex() const {
  if (partitions_.empty()) return 0xFFFFFFFFu;
  auto it = std::min_element(partitions_.begin(), partitions_.end(), [](const auto& a, const auto& b) {
    return a->GetFirstLBA() < b->GetFirstLBA();
  });
  return static_cast<uint32_t>(it - partitions_.begin());
}

uint32_t MbrPartitionTable::GetRightmostPartitionIndex() const {
  if (partitions_.empty()) return 0xFFFFFFFFu;
  uint32_t best = 0;
  for (uint32_t i = 1; i < partitions_.size(); ++i) {
    // Strictly greater, so of several partitions with the same start the first in the list wins.
    if (partitions_[i]->GetFirstLBA() > partitions_[best]->GetFirstLBA()) best = i;
  }
  return best;
}

MbrHeader MbrPartitionTable::MakeProtectiveMbr() const {
  MbrHeader out{};
  if (mbr_) out = *mbr_;
  out.bootSignature = kBootSignature;
  out.diskSignature = 0;
  out.entries[0].type = kProtectiveType;
  out.entries[0].firstSector = 1;
  const uint64_t total = device_ ? device_->GetTotalSectors() : 0;
  // Sector 0 itself is not covered: a disk of 1000 sectors gives a count of 999. A missing device
  // or a total of zero gives 0 instead of wrapping.
  const uint64_t count = total > 0 ? total - 1 : 0;
  out.entries[0].sectorCount =
      static_cast<uint32_t>(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
  return out;
}

}  // namespace QMX
