// VolumeReader: byte-addressed reads inside one volume of a disk.
//
// The volume is addressed by its first device block on a BlockSource (a CDiskIO of the whole
// disk, say). Offsets and lengths need not be whole device blocks: the covering
// blocks are read and the asked bytes copied out. Every read is checked for
// its full length; nothing is written.
//
// Ownership: the source is lent and must outlive the reader. One thread at a
// time (the source is not shared between threads).
#pragma once

#include <cstdint>
#include <vector>

class BlockSource;

class VolumeReader {
 public:
  // The longest single read; callers stream larger areas in pieces.
  static constexpr uint64_t kMaxRead = 64u << 20;

  VolumeReader(BlockSource* device, uint64_t firstBlock);

  // True only when all `length` bytes at `offset` (from the volume's first
  // byte) were read into `buffer`.
  bool Read(uint64_t offset, void* buffer, uint64_t length);
  // The device's block size; 0 when it cannot be opened.
  uint32_t BlockSize() const { return blockSize_; }

 private:
  bool readBlocks(uint64_t block, void* buffer, uint64_t bytes);

  BlockSource* device_;
  uint64_t firstBlock_;
  uint32_t blockSize_ = 0;
  std::vector<uint8_t> scratch_;
};
