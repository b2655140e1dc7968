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
// success `activeFat` is the FAT the volume readers read.
int mayWrite(DiskHandle* read, uint64_t startBlock, uint32_t* activeFat) {
  DiskHandleSource disk(read);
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
  if (fatVolume && trust.trusted()) {
    *activeFat = layout->activeFat;
    return EXFAT_SUCCESS;
  }
  if (disk.ReadFailed()) return EXFAT_READ_ERROR;
  if (!fatVolume) {
    EXFAT_LOG(ERROR, "no FAT volume whose FAT can be read");
  } else if (trust.verdict == AllocationTrust::Verdict::Disagrees) {
    EXFAT_LOG(ERROR, trust.disagreement, "; repair the volume (fsck, chkdsk)");
  } else if (trust.verdict == AllocationTrust::Verdict::Unreadable) {
    EXFAT_LOG(ERROR, trust.disagreement);
  } else {
    EXFAT_LOG(ERROR, "the volume was not cleanly unmounted or recorded a disk error; repair it");
  }
  return EXFAT_FS_CHECK_ERROR;
}

}  // namespace

int Convert(DiskHandle* read, DiskHandle* write, uint64_t startBlock, uint64_t blockCount, CCallBackOperate* bridge) {
  uint32_t activeFat = 0;
  if (int result = mayWrite(read, startBlock, &activeFat); result != EXFAT_SUCCESS) return result;
  PartitionDevice readPartition(read, startBlock, blockCount);
  PartitionDevice writePartition(write, startBlock, blockCount);
  CachePartitionDevice readDevice(&readPartition);
  CachePartitionDevice writeDevice(&writePartition);
  FatFS fat(bridge, &readDevice);
  if (int result = fat.Init(activeFat); result != EXFAT_SUCCESS) {
    std::cerr << "partition must be fat32 " << std::endl;
    return result;
  }
  ExfatCreator creator(bridge, &readDevice, &writeDevice);
  const int result = creator.Start(&fat);
  if (result != EXFAT_SUCCESS) std::cerr << "convert failed" << std::endl;
  return result;
}

}  // namespace Fat2ExFatConverter
