// On-disk exFAT records the volume readers need: the boot sector's fields
// and the allocation-bitmap directory entry. Packed, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

#pragma pack(push, 1)

struct ExFatBootSector {  // 120 bytes at offset 0 (the sector goes on to 510: 0x55AA)
  uint8_t jump[3];
  char fileSystemName[8];  // "EXFAT   "
  uint8_t mustBeZero[53];
  uint64_t partitionOffset;
  uint64_t volumeLength;       // sectors
  uint32_t fatOffset;          // sectors
  uint32_t fatLength;          // sectors
  uint32_t clusterHeapOffset;  // sectors
  uint32_t clusterCount;
  uint32_t rootDirectoryCluster;
  uint32_t volumeSerialNumber;
  uint16_t fileSystemRevision;
  uint16_t volumeFlags;
  uint8_t bytesPerSectorShift;
  uint8_t sectorsPerClusterShift;
  uint8_t numberOfFats;
  uint8_t driveSelect;
  uint8_t percentInUse;
  uint8_t reserved[7];
};
static_assert(sizeof(ExFatBootSector) == 120);

struct ExFatBitmapEntry {  // 32 bytes, type 0x81
  uint8_t entryType;
  uint8_t bitmapFlags;  // bit 0: the second FAT's bitmap
  uint8_t reserved[18];
  uint32_t firstCluster;
  uint64_t dataLength;
};
static_assert(sizeof(ExFatBitmapEntry) == 32);

#pragma pack(pop)

namespace exfat {

constexpr uint32_t kFirstCluster = 2;
constexpr uint32_t kBadCluster = 0xFFFFFFF7;
constexpr uint32_t kEndOfChain = 0xFFFFFFFF;
constexpr uint64_t kMaxDirectoryBytes = 256ull << 20;  // the largest directory exFAT allows
constexpr size_t kEntryBytes = 32;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kBitmapEntry = 0x81;

}  // namespace exfat
