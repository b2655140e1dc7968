#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/MbrPartition.h"
#include "FuncLayer/LibPartitionTable/SectorIO.h"

namespace QMX {

MbrPartitionTable::MbrPartitionTable(DiskDevice* device) : device_(device) {}

bool MbrPartitionTable::Load() {
  partitions_.clear();
  ebrSectors_.clear();
  nextLogicalSlot_ = 5;
  chainDamaged_ = false;
  const bool ok = guarded([this] { return device_ && loadTable(); });
  if (!ok) partitions_.clear();
  // Sorted once here: callers index the list many times (by slot, in order).
  std::stable_sort(partitions_.begin(), partitions_.end(),
                   [](const auto& a, const auto& b) { return a->GetFirstLBA() < b->GetFirstLBA(); });
  return ok;
}

bool MbrPartitionTable::loadTable() {
  if (!mbr_) mbr_ = std::make_unique<MbrHeader>();
  *mbr_ = readRecord(0, "Load", "Read MBR failed");
  if (mbr_->bootSignature != kBootSignature) return false;
  const uint64_t total = device_->GetTotalSectors();
  for (uint32_t i = 0; i < 4; ++i) {
    const MbrPartitionEntry entry = mbr_->entries[i];
    if (entry.type == 0) continue;
    if (entry.type == kProtectiveType) return false;
    if (IsExtendedType(entry.type)) {
      extendedStart_ = entry.firstSector;
      if (!parseChain(extendedStart_, total)) return false;
      continue;
    }
    addPartition(entry, 0, i, i + 1);
  }
  return true;
}

bool MbrPartitionTable::parseChain(uint64_t start, uint64_t totalSectors) {
  std::set<uint64_t> visited;
  uint64_t current = start;
  for (int pass = 0;; ++pass) {
    if (pass == kMaxExtendedBootRecords) {
      chainDamaged_ = true;
      throw PartitionTableError::ChainTooLong;
    }
    // A link outside the disk or back to an EBR already read ends the walk
    // early: later partitions, if any, cannot be found.
    if (current >= totalSectors || !visited.insert(current).second) {
      chainDamaged_ = true;
      return true;
    }
    const MbrHeader ebr = readRecord(current, "ParseLogicPartition", "Read EBR failed");
    ebrSectors_.push_back(current);
    if (ebr.bootSignature != kBootSignature) return false;
    std::optional<uint64_t> next;
    for (uint32_t slot = 0; slot < 2; ++slot) {
      const MbrPartitionEntry entry = ebr.entries[slot];
      if (entry.sectorCount == 0) continue;
      if (IsExtendedType(entry.type)) {
        if (!next) next = extendedStart_ + entry.firstSector;
        continue;
      }
      addPartition(entry, current, slot, nextLogicalSlot_++);
    }
    if (!next) return true;
    current = *next;
  }
}

// A record fills the first 512 bytes of its block, whatever the block's size.
MbrHeader MbrPartitionTable::readRecord(uint64_t sector, const char* where, const char* text) {
  const std::vector<uint8_t> block = ReadBlocksOrThrow(*device_, sector, 1, where, text);
  MbrHeader record{};
  if (block.size() < sizeof record) throw IOException(IOError::Read, text, where);
  std::memcpy(&record, block.data(), sizeof record);
  return record;
}

void MbrPartitionTable::addPartition(const MbrPartitionEntry& entry, uint64_t sector, uint32_t index,
                                     uint32_t slot) {
  partitions_.push_back(std::make_unique<MbrPartition>(entry, device_, sector, index, slot));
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
  const uint64_t count = total > 0 ? total - 1 : 0;
  out.entries[0].sectorCount =
      static_cast<uint32_t>(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
  return out;
}

}  // namespace QMX
