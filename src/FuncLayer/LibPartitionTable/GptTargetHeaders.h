// GptTargetHeaders: the GPT headers of a disk copied onto a target whose size
// may differ from the source's.
//
// The primary header stays in block 1 with its entry array where the source
// had it (block 2 when the source table was read from its backup header); the
// backup entry array and header move to the end of the target, sized from the
// real entry array (entries x entry size over the block size), and the last
// usable block follows them. Both header CRCs are recomputed; the entry array
// and its CRC are unchanged. Plain value; stateless builder.
#pragma once

#include <cstdint>
#include <optional>

#include "FuncLayer/LibPartitionTable/GptOnDisk.h"

class GptTargetHeaders {
 public:
  // `source`: the header the source table was loaded from; `lastUsedBlock`:
  // the last block of any partition. Empty when the header's array does not
  // fit before its first usable block, or the partitions do not fit the
  // target's usable area.
  static std::optional<GptTargetHeaders> Make(const QMX::GPTHeader& source, uint64_t targetBlocks,
                                              uint32_t blockSize, uint64_t lastUsedBlock);

  QMX::GPTHeader primary{};
  QMX::GPTHeader backup{};
  uint64_t arrayBytes = 0;   // entries x entry size
  uint64_t arrayBlocks = 0;  // blocks one copy of the array takes

 private:
  static void Seal(QMX::GPTHeader& header);
};
