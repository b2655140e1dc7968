// RegionPass: the first part of turning off a volume whose conversion was
// paused with conversion regions (EOW information). Such a volume is read
// by two rules: a sector at or below the relocated boot sectors is
// encrypted when it lies below the encrypted volume size; a sector above
// them when its block's bit in its region's bitmap is set. The pass brings
// the volume to the form without regions, where the encrypted volume size
// alone decides, and the linear pass (ConversionPass) then finishes it.
//
//   1. Every block whose bit is set is decrypted in place (its sectors
//      above the relocated boot sectors' first), one at a time:
//        a. the block is read, each sector's state taken and the block
//           decrypted in memory;
//        b. record 0 of the region's conversion log gets the block's
//           journal (a fingerprint per sector, ConversionJournal.h), flushed;
//        c. the decrypted sectors are written, flushed;
//        d. both bitmap records, with the block's bit clear, are written in
//           one write, flushed.
//      Until (d) has landed the journal tells each sector of the block
//      apart; a record torn by a power cut fails its checksum and the other
//      record holds (the reader passes over a bad record).
//   2. Now only sectors at or below the relocated boot sectors' first can
//      be encrypted, below the encrypted volume size. The metadata copies
//      are written with that size (capped there) and the paused flags
//      cleared, flushed; the conversion logs still give the size while the
//      boot sector names EOW information. Then the BitLocker boot sector
//      without the EOW information offsets, flushed: from that one-sector
//      write on the volume has no regions. The EOW information copies are
//      then wiped.
// Every stop leaves a volume that reads the same and that a new turn-off
// goes on with. The EOW information copies are never rewritten by step 1.
//
// Threads: the engine's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerError.h"

namespace bitlocker {

class BitLockerManager;

class RegionPass {
 public:
  using Callback = bool (*)(unsigned long long current, unsigned long long total, void* context);
  enum class End { Finished, Stopped, Failed };
  explicit RegionPass(BitLockerManager& engine);

  // Read and write errors of the volume propagate; everything else ends in
  // the result, with error(). `callback` gets (bytes done, `total`) after
  // every block, total being the bytes of the blocks to decrypt plus
  // `tail`, the work the linear pass does afterwards.
  End run(Callback callback, void* context);
  BitLockerError error() const { return error_; }
  // Known once run() has started: the bytes of the blocks to decrypt, and
  // the encrypted volume size of the form without regions.
  uint64_t blockBytes() const { return blockBytes_; }
  uint64_t linearSize() const { return linear_; }

 private:
  struct Block {
    uint64_t region;
    uint64_t index;
    uint64_t offset;
    uint64_t size;
  };
  bool setup();
  bool decryptBlock(const Block& block);
  void toLinear();

  BitLockerManager& engine_;
  std::vector<Block> blocks_;
  std::vector<uint8_t> buffer_;
  uint64_t sector_ = 0;
  uint64_t blockBytes_ = 0;
  uint64_t linear_ = 0;
  BitLockerError error_ = BitLockerError::None;
};

}  // namespace bitlocker
