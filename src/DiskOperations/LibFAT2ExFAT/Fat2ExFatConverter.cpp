#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"

#include <iostream>

#include "DiskOperations/Common/PartitionDevice.h"
#include "DiskOperations/LibExFAT/CachePartitionDevice.h"
#include "DiskOperations/LibExFAT/ExfatCreator.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibFAT2ExFAT/FatFS.h"

namespace Fat2ExFatConverter {

int Convert(DiskHandle* read, DiskHandle* write, uint64_t startBlock, uint64_t blockCount, CCallBackOperate* bridge) {
  PartitionDevice readPartition(read, startBlock, blockCount);
  PartitionDevice writePartition(write, startBlock, blockCount);
  CachePartitionDevice readDevice(&readPartition);
  CachePartitionDevice writeDevice(&writePartition);
  FatFS fat(bridge, &readDevice);
  if (int result = fat.Init(); result != EXFAT_SUCCESS) {
    std::cerr << "partition must be fat32 " << std::endl;
    return result;
  }
  ExfatCreator creator(bridge, &readDevice, &writeDevice);
  const int result = creator.Start(&fat);
  if (result != EXFAT_SUCCESS) std::cerr << "convert failed" << std::endl;
  return result;
}

}  // namespace Fat2ExFatConverter
