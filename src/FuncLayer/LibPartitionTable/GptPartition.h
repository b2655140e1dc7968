// QMX::GptPartition: one used entry of a GPT, copied out of the entry array.
// Its type stays on disk as a GUID: GetType is None and SetType changes nothing.
#pragma once

#include "FuncLayer/LibPartitionTable/GptOnDisk.h"
#include "FuncLayer/LibPartitionTable/Partition.h"

namespace QMX {

class GptPartition : public Partition {
 public:
  // `entry` must satisfy firstLBA <= lastLBA.
  GptPartition(const GptPartitionEntry& entry, uint32_t slot) : entry_(entry), slot_(slot) {}

  uint64_t GetFirstLBA() const override { return entry_.firstLBA; }
  uint64_t GetLengthLBA() const override { return entry_.lastLBA - entry_.firstLBA + 1; }
  PartitionType GetType() const override { return PartitionType::None; }
  uint32_t GetSlot() const override { return slot_; }
  const GptPartitionEntry& GetEntry() const { return entry_; }

 private:
  GptPartitionEntry entry_;
  uint32_t slot_;
};

}  // namespace QMX
