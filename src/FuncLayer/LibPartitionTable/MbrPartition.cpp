/*
 * Turns one entry of an MBR or EBR sector into a partition with an absolute start, and carries
 * edits back to that sector. SetType and the two shrink methods change the fields in memory first,
 * then UpdatePartition has writeEntry read, patch, write and flush the sector. When that reports
 * false, they put the old values back.
 */
#include "FuncLayer/LibPartitionTable/MbrPartition.h"

#include <limits>

#include "FuncLayer/LibPartitionTable/IOException.h"
#include "FuncLayer/LibPartitionTable/SectorIO.h"
#include "FuncLayer/Log/OcLog.h"

namespace QMX {

MbrPartition::MbrPartition(const MbrPartitionEntry& entry, DiskDevice* device, uint64_t ebrSector,
                           uint32_t entryIndex, uint32_t slot)
    : entry_(entry),
      firstLBA_(ebrSector + entry.firstSector),
      ebrSector_(ebrSector),
      entryIndex_(entryIndex),
      slot_(slot),
      device_(device) {}

bool MbrPartition::SetType(PartitionType type) {
  const uint8_t previous = entry_.type;
  entry_.type = static_cast<uint8_t>(type);
  if (UpdatePartition()) return true;
  entry_.type = previous;
  return false;
}

void MbrPartition::writeEntry() {
  // The start goes to disk as 32 bits relative to the sector, so it is checked before the
  // subtraction could wrap or the cast truncate; an index above 3 would patch outside the entries.
  if (entryIndex_ > 3 || firstLBA_ < ebrSector_ ||
      firstLBA_ - ebrSector_ > std::numeric_limits<uint32_t>::max()) {
    throw IOException(IOError::Write, print_formatted("entry out of range ebrSector_ = %llu",
                                                      static_cast<unsigned long long>(ebrSector_)),
                      "UpdatePartition");
  }
  MbrHeader sector{};
  ReadSectorsOrThrow(*device_, &sector, ebrSector_, 1, "UpdatePartition",
                     "Read EBR failed ebrSector_ = " + std::to_string(ebrSector_));
  MbrPartitionEntry& e = sector.entries[entryIndex_];
  e.type = entry_.type;
  // Rebuilt from firstLBA_, since ShrinkFromLeft leaves entry_.firstSector at its old value. With
  // ebrSector_ 2048 and firstLBA_ 2148 the entry gets 100.
  e.firstSector = static_cast<uint32_t>(firstLBA_ - ebrSector_);
  e.sectorCount = entry_.sectorCount;
  WriteSectorsOrThrow(*device_, &sector, ebrSector_, 1, "UpdatePartition",
                      print_formatted("Write EBR failed ebrSector_ = %llu",
                                      static_cast<unsigned long long>(ebrSector_)));
  FlushOrThrow(*device_, "UpdatePartition");
}

bool MbrPartition::UpdatePartition() {
  if (!device_) return false;
  try {
    writeEntry();
    return true;
  } catch (const IOException& e) {
    OcLog::Error(e.what());
    return false;
  }
}

bool MbrPartition::ShrinkFromLeft(uint32_t sectors) {
  // At least one sector must remain: of 100 sectors 99 can go, 100 cannot.
  if (sectors == 0 || sectors >= entry_.sectorCount) return false;
  firstLBA_ += sectors;
  entry_.sectorCount -= sectors;
  if (UpdatePartition()) return true;
  firstLBA_ -= sectors;
  entry_.sectorCount += sectors;
  return false;
}

bool MbrPartition::ShrinkFromRight(uint32_t sectors) {
  if (sectors == 0 || sectors >= entry_.sectorCount) return false;
  entry_.sectorCount -= sectors;
  if (UpdatePartition()) return true;
  entry_.sectorCount += sectors;
  return false;
}

}  // namespace QMX
