/*
 * Converts a FAT32 volume to exFAT in place, after deciding whether it may be written at all. The
 * decision uses the read handle alone, and the write handle comes into play only once it succeeds.
 * It also yields the FAT copy in use, which FatFS needs before ExfatCreator can take the volume as
 * its source. The first step that fails ends the conversion, and its code is returned.
 */
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"

#include <iostream>

#include "DiskOperations/Common/DiskHandleSource.h"
#include "DiskOperations/Common/PartitionDevice.h"
#include "DiskOperations/LibExFAT/CachePartitionDevice.h"
#include "DiskOperations/LibExFAT/ExfatCreator.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibExFAT/Logger.h"
#include "DiskOperations/LibFAT2ExFAT/FatFS.h"
#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/BareVolumeRule.h"
#include "FuncLayer/DiskParse/CFatParse.h"

namespace Fat2ExFatConverter {
namespace {

// The two decisions of every disk writer, asked of the read handle; on
// success `activeFat` is the FAT the volume readers read. A refusal's words
// go to the bridge.
int mayWrite(DiskHandle* read, uint64_t startBlock, uint32_t* activeFat, CCallBackOperate* bridge) {
  DiskHandleSource disk(read);
  // Only a volume said to start at block 0 raises the question of a partition table, since that
  // block is where one would be.
  if (startBlock == 0) {
    const BareVolumeRule::Answer whole = BareVolumeRule::Ask(&disk);
    if (!whole.readable) return EXFAT_READ_ERROR;
    if (!whole.bare()) {
      EXFAT_LOG(ERROR, "block 0 may also hold a partition table: the disk is not one bare volume");
      return EXFAT_PARTITIONED_DISK;
    }
  }
  const AllocationTrust::Answer trust = AllocationTrust::Judge(&disk, startBlock);
  CFatParse fat;
  fat.Init(&disk, startBlock);
  const auto layout = fat.GetLayout();
  const bool fatVolume = layout && trust.fileSystem == AllocationTrust::FileSystem::Fat;
  // Both must hold: a layout that was parsed as FAT, and an allocation judged fit to rely on.
  // activeFat is set on this path only.
  if (fatVolume && trust.trusted()) {
    *activeFat = layout->activeFat;
    return EXFAT_SUCCESS;
  }
  // Asked before any refusal, so that a failed disk read is reported as such and not as a damaged
  // volume.
  if (disk.ReadFailed()) return EXFAT_READ_ERROR;
  if (!fatVolume) {
    EXFAT_REFUSE(bridge, "no FAT volume whose FAT can be read was found there");
  } else if (trust.verdict == AllocationTrust::Verdict::Disagrees) {
    EXFAT_REFUSE(bridge, trust.disagreement, "; the volume needs a check: repair the volume (chkdsk on Windows, "
                 "fsck.fat on Linux), then try again");
  } else if (trust.verdict == AllocationTrust::Verdict::Unreadable) {
    EXFAT_REFUSE(bridge, trust.disagreement);
  } else if (trust.verdict == AllocationTrust::Verdict::NotClean) {
    EXFAT_REFUSE(bridge, "the volume was not cleanly unmounted or recorded a disk error, so its FAT may miss files; "
                 "repair it, or mount it and eject it cleanly, then try again");
  } else {
    // Reached by a FAT volume that is not trusted though its verdict is none of the three above.
    EXFAT_REFUSE(bridge, "its FAT cannot be read");
  }
  // The refusals above share this code; the words given to the bridge tell them apart.
  return EXFAT_FS_CHECK_ERROR;
}

}  // namespace

int Convert(DiskHandle* read, DiskHandle* write, uint64_t startBlock, uint64_t blockCount, CCallBackOperate* bridge) {
  uint32_t activeFat = 0;
  if (int result = mayWrite(read, startBlock, &activeFat, bridge); result != EXFAT_SUCCESS) return result;
  PartitionDevice readPartition(read, startBlock, blockCount);
  PartitionDevice writePartition(write, startBlock, blockCount);
  // The caches, FatFS and the creator are handed pointers to objects declared before them. Locals
  // are destroyed in reverse order, so keep this order of declaration: each pointer then outlives
  // its user.
  CachePartitionDevice readDevice(&readPartition);
  CachePartitionDevice writeDevice(&writePartition);
  FatFS fat(bridge, &readDevice);
  // Passes on the FAT copy that CFatParse reported, so the source is not left to choose another
  // one.
  if (int result = fat.Init(activeFat); result != EXFAT_SUCCESS) {
    std::cerr << "partition must be fat32 " << std::endl;
    return result;
  }
  ExfatCreator creator(bridge, &readDevice, &writeDevice);
  const int result = creator.Start(&fat);
  if (result != EXFAT_SUCCESS) std::cerr << "convert failed" << std::endl;
  // A write the disk did not take says so, in the system's words.
  if (result == EXFAT_WRITE_ERROR && !write->WriteFailure().empty()) bridge->SetRefusal(write->WriteFailure());
  return result;
}

}  // namespace Fat2ExFatConverter
