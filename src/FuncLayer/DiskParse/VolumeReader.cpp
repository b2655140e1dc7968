#include "FuncLayer/DiskParse/VolumeReader.h"

#include <cstring>
#include <limits>

#include "FuncLayer/DiskParse/BlockSource.h"

VolumeReader::VolumeReader(BlockSource* device, uint64_t firstBlock)
    : device_(device), firstBlock_(firstBlock) {
  const int size = device_ ? device_->GetBlockSize() : 0;
  blockSize_ = size > 0 ? static_cast<uint32_t>(size) : 0;
}

bool VolumeReader::readBlocks(uint64_t block, void* buffer, uint64_t bytes) {
  if (block > std::numeric_limits<uint64_t>::max() - firstBlock_) return false;
  const int64_t got = device_->ReadAt(firstBlock_ + block, buffer, bytes);
  return got == static_cast<int64_t>(bytes);
}

bool VolumeReader::Read(uint64_t offset, void* buffer, uint64_t length) {
  if (blockSize_ == 0 || length == 0 || length > kMaxRead) return false;
  if (offset > std::numeric_limits<uint64_t>::max() - length - blockSize_) return false;
  const uint64_t first = offset / blockSize_;
  const uint64_t head = offset % blockSize_;
  if (head == 0 && length % blockSize_ == 0) return readBlocks(first, buffer, length);
  // Unaligned: read the covering blocks and copy the asked bytes out.
  const uint64_t span = (head + length + blockSize_ - 1) / blockSize_ * blockSize_;
  scratch_.assign(span, 0);
  if (!readBlocks(first, scratch_.data(), span)) return false;
  std::memcpy(buffer, scratch_.data() + head, length);
  return true;
}
