// PlainVolume: the decrypted ("plain") view of an unlocked BitLocker volume,
// read at any byte offset, as the file system inside it sees it.
//
// The view is as long as the BitLocker volume. In it:
//   - the first sectors (as many as the relocated boot sectors) are those
//     relocated sectors, decrypted: the file system's own boot sectors;
//   - every BitLocker structure (the three metadata blocks, the relocated
//     boot sectors' own place, the EOW information, bitmap areas and
//     conversion logs) reads as zeros;
//   - every other sector is decrypted when the metadata says it is stored
//     encrypted (below the encrypted volume size, or by the EOW bitmaps of a
//     paused conversion) and read as it is otherwise.
//
// Large reads are split into chunks decrypted on all cores. The object is
// read-only; writes are refused. Reads may come from several threads at
// once. The engine is lent: it must stay alive, parsed and otherwise
// untouched while this object is used.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "FuncLayer/DiskParse/IStorageDevice.h"
#include "FuncLayer/LibBitLocker/BitLockerError.h"
#include "FuncLayer/LibBitLocker/SectorWorkers.h"

namespace bitlocker {

class BitLockerManager;
class SectorCipher;

class PlainVolume : public IStorageDevice {
 public:
  // Chunk of a parallel read.
  static constexpr uint64_t kChunk = 1u << 20;

  // The view of `engine`, which must have parsed with its keys
  // (ParserBitLocker true). Null, with `error` set, when it cannot be served.
  // `threads` 0: one worker per core.
  static std::unique_ptr<PlainVolume> Open(const BitLockerManager& engine, BitLockerError* error,
                                           unsigned threads = 0);
  ~PlainVolume() override;

  uint64_t Size() const { return size_; }
  // True only when all `length` bytes at `offset` were read; a range past
  // the end or a failed read of the volume gives false.
  bool ReadAt(void* buffer, uint64_t length, uint64_t offset);

  // IStorageDevice over whole sectors of SectorSize() bytes; sector 0 is
  // the file system's boot sector. WriteSector refuses (returns 0).
  uint32_t GetSectorSize() override { return sector_; }
  uint64_t ReadSector(void* buffer, uint64_t sector, uint32_t count) override;
  uint64_t WriteSector(const void* buffer, uint64_t sector, uint32_t count) override;
  bool Open() override { return true; }
  void Close() override {}
  bool Lock() override { return true; }
  bool Unlock() override { return true; }
  // BitLockerError of the last failed transfer, as a number; 0 when none.
  uint32_t GetErrorCode() override { return uint32_t(lastError_.load()); }

  // The byte ranges that read as zeros, sorted and merged.
  struct Range {
    uint64_t offset;
    uint64_t size;
  };
  const std::vector<Range>& ZeroRanges() const { return zeros_; }

 private:
  PlainVolume(const BitLockerManager& engine, unsigned threads);
  // Whole sectors [first, first + count) into `out`.
  bool readSectors(uint8_t* out, uint64_t first, uint64_t count) const;
  bool readChunk(uint8_t* out, uint64_t first, uint64_t count) const;

  const BitLockerManager& engine_;
  std::shared_ptr<const SectorCipher> cipher_;
  uint64_t size_ = 0;
  uint32_t sector_ = 512;
  uint64_t vblockOffset_ = 0;
  uint64_t vblockSize_ = 0;
  std::vector<Range> zeros_;
  mutable std::mutex workersLock_;  // one parallel read at a time
  mutable SectorWorkers workers_;
  std::atomic<BitLockerError> lastError_{BitLockerError::None};
};

}  // namespace bitlocker
