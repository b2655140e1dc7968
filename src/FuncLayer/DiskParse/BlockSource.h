// BlockSource: what the volume readers need of a disk, a partition or a
// volume: its block size and whole-block reads at an explicit block.
//
// CDiskIO is one; the converter's and the BitLocker view's devices are
// handed to the readers through small adapters. A read succeeded exactly
// when it returns the length asked for. One thread at a time.
#pragma once

#include <cstdint>

class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // Bytes per block; 0 or less when the source cannot be read.
  virtual int GetBlockSize() = 0;
  virtual int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) = 0;
};
