// DiskCopyPlan: the blocks a copy by allocation takes from a disk with a
// partition table.
//
// A subtraction. It starts from every block some system reads: the gap
// before the first partition (MBR, boot code, a GPT's primary header and
// array), every EBR of the logical chain wherever it lies, a GPT's primary
// header and array wherever they lie, every partition from its first block
// to its last (the listed ones and, on a GPT disk, any other range a hybrid
// MBR names), and the last 0x20000 blocks of the space before each later
// partition. From a partition it leaves out only what VolumeCopyPlan leaves
// out: free clusters of a volume whose map is trusted, inside that volume.
// A partition that may hold several volumes (VolumeSetTypes), and an MBR
// entry of type 0 that has a size, is taken whole.
// A GPT's backup half is not in the plan: the copy writes it for the target.
//
// The plan comes in one stage per partition, in disk order: stage i holds
// the planned blocks from partition i's first block (block 0 for the first)
// up to partition i + 1's first block, so every block is in one stage.
//
// Make only reads, through the lent CDiskIO, and takes the table as loaded.
// A plain value.
#pragma once

#include <cstdint>
#include <vector>

#include "FuncLayer/DiskParse/VolumeCopyPlan.h"

class CDiskIO;

namespace QMX {
class PartitionTable;
}

class DiskCopyPlan {
 public:
  struct Stage {
    std::vector<BlockRange> ranges;  // ascending, apart
    uint64_t blocks = 0;
  };

  // `table`: loaded, complete and listing at least one partition.
  static DiskCopyPlan Make(CDiskIO* source, uint64_t sourceBlocks, QMX::PartitionTable& table);

  const std::vector<Stage>& stages() const { return stages_; }
  // The partitions planned, in disk order: the table's and a hybrid MBR's.
  const std::vector<BlockRange>& partitions() const { return partitions_; }
  // Some NTFS or FAT volume's map could not be read or trusted.
  bool mapsRefused() const { return mapsRefused_; }
  // One past the last block of the plan; 0 for an empty plan.
  uint64_t end() const;

 private:
  struct Unit {
    BlockRange range;
    bool volumeSet = false;
  };
  static std::vector<Unit> unitsOf(CDiskIO* source, uint64_t sourceBlocks, QMX::PartitionTable& table);
  static std::vector<BlockRange> layoutOf(CDiskIO* source, uint64_t sourceBlocks, QMX::PartitionTable& table);
  static std::vector<BlockRange> merged(std::vector<BlockRange> ranges);
  void split(const std::vector<BlockRange>& ranges);

  std::vector<Stage> stages_;
  std::vector<BlockRange> partitions_;
  bool mapsRefused_ = false;
};
