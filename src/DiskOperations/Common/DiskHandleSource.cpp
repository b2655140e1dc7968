/*
 * Passes reads to the lent handle and remembers a failure for good: a later full read does not
 * clear it. Without a handle, reads return -1.
 */
#include "DiskOperations/Common/DiskHandleSource.h"

#include <climits>

int DiskHandleSource::GetBlockSize() {
  const uint32_t size = disk_ ? disk_->BlockSize() : 0;
  return size <= INT_MAX ? static_cast<int>(size) : 0;
}

int64_t DiskHandleSource::ReadAt(uint64_t block, void* buffer, uint64_t length) {
  const int64_t got = disk_ ? disk_->ReadAt(block, buffer, length) : -1;
  if (got != static_cast<int64_t>(length)) readFailed_ = true;
  return got;
}
