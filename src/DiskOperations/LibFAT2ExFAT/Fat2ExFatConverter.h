// Fat2ExFatConverter: one in-place conversion of a FAT32 volume to exFAT,
// from two handles on the same disk: the engine's read and write stacks
// (partition device, then the cached device), the FAT32 reader and the
// conversion core. Nothing of it outlives the call. Returns an ExFAT_ERROR.
#pragma once

#include <cstdint>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/DiskHandle.h"

namespace Fat2ExFatConverter {

// `startBlock` and `blockCount` in the handles' blocks: the partition, or
// the whole disk when it is one volume.
int Convert(DiskHandle* read, DiskHandle* write, uint64_t startBlock, uint64_t blockCount, CCallBackOperate* bridge);

}  // namespace Fat2ExFatConverter
