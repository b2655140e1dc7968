/*
 * Picks the table kind of a disk by trying MBR before GPT, and finds a partition by its
 * device-name number with a linear search over the loaded table.
 */
#include "FuncLayer/LibPartitionTable/PartitionTable.h"

#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"

namespace QMX {

Partition* PartitionTable::GetPartitionBySlot(uint32_t slot) {
  const uint64_t count = GetPartitionCount();
  for (uint64_t i = 0; i < count; ++i) {
    Partition* p = GetPartition(static_cast<int>(i));
    if (p && p->GetSlot() == slot) return p;
  }
  return nullptr;
}

std::unique_ptr<PartitionTable> PartitionTable::Load(DiskDevice* device, TableError* error) {
  if (error) *error = {};
  if (!device) return nullptr;
  auto mbr = std::make_unique<MbrPartitionTable>(device);
  if (mbr->Load()) return mbr;
  // A set error means the disk could not be judged, whereas a plain false only means no MBR table
  // and gives GPT its turn.
  if (mbr->LastError()) {
    if (error) *error = mbr->LastError();
    return nullptr;
  }
  auto gpt = std::make_unique<GptPartitionTable>(device);
  if (gpt->Load()) return gpt;
  if (error) *error = gpt->LastError();
  return nullptr;
}

}  // namespace QMX
