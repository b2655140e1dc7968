/*
 * A block size of zero or less is answered as 0, never as a huge unsigned number.
 */
#include "DiskOperations/Common/CDiskIOHandle.h"

uint32_t CDiskIOHandle::BlockSize() {
  const int size = disk_->GetBlockSize();
  return size > 0 ? static_cast<uint32_t>(size) : 0;
}

uint64_t CDiskIOHandle::BlockCount() {
  int error = 0;
  return disk_->GetDiskSize(&error);
}
