// Fat2ExFatConverter: one in-place conversion of a FAT32 volume to exFAT,
// from two handles on the same disk: the engine's read and write stacks
// (partition device, then the cached device), the FAT32 reader and the
// conversion core. Nothing of it outlives the call. Returns an ExFAT_ERROR.
//
// Before its first write it asks the read handle what every disk writer
// asks: a volume taken from block 0 must be a bare volume (no partition
// table some system could read stands in block 0: EXFAT_PARTITIONED_DISK),
// and the volume's FAT must be trusted (cleanly unmounted, no hard error:
// else EXFAT_FS_CHECK_ERROR). The FAT it then reads is the one in use, as
// the volume readers name it (with FAT32 mirroring off, the one BPB_ExtFlags
// names). A refusal writes nothing, and the bridge's Refusal() says what
// was found, in words meant for the user.
#pragma once

#include <cstdint>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/DiskHandle.h"

namespace Fat2ExFatConverter {

// `startBlock` and `blockCount` in the handles' blocks: the partition, or
// the whole disk when it is one volume.
int Convert(DiskHandle* read, DiskHandle* write, uint64_t startBlock, uint64_t blockCount, CCallBackOperate* bridge);

}  // namespace Fat2ExFatConverter
