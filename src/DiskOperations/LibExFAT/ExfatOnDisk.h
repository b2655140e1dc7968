// On-disk exFAT structures (revision 1.00): the boot sector and the 32-byte
// directory entries the converter writes. Packed, little-endian; the host's
// byte order is checked once in HostEndian.h.
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

#pragma pack(push, 1)

struct ExFat_Dbr {  // 512 bytes, sector 0 of the main and backup boot regions
  uint8_t jumpBoot[3];
  char fileSystemName[8];
  uint8_t mustBeZero[53];
  uint64_t partitionOffset;
  uint64_t volumeLength;
  uint32_t fatOffset;
  uint32_t fatLength;
  uint32_t clusterHeapOffset;
  uint32_t clusterCount;
  uint32_t firstClusterOfRootDirectory;
  uint32_t volumeSerialNumber;
  uint16_t fileSystemRevision;
  uint16_t volumeFlags;
  uint8_t bytesPerSectorShift;
  uint8_t sectorsPerClusterShift;
  uint8_t numberOfFats;
  uint8_t driveSelect;
  uint8_t percentInUse;
  uint8_t reserved[7];
  uint8_t bootCode[390];
  uint16_t bootSignature;
};
static_assert(sizeof(ExFat_Dbr) == 512);

struct ExfatFileEntry {  // 32 bytes, type 0x85
  uint8_t entryType;
  uint8_t secondaryCount;
  uint16_t setChecksum;
  uint16_t fileAttributes;
  uint16_t reserved1;
  uint32_t createTimestamp;
  uint32_t lastModifiedTimestamp;
  uint32_t lastAccessedTimestamp;
  uint8_t create10msIncrement;
  uint8_t lastModified10msIncrement;
  uint8_t createUtcOffset;
  uint8_t lastModifiedUtcOffset;
  uint8_t lastAccessedUtcOffset;
  uint8_t reserved2[7];
};
static_assert(sizeof(ExfatFileEntry) == 32);

struct ExfatStreamEntry {  // 32 bytes, type 0xC0
  uint8_t entryType;
  uint8_t generalSecondaryFlags;
  uint8_t reserved1;
  uint8_t nameLength;
  uint16_t nameHash;
  uint16_t reserved2;
  uint64_t validDataLength;
  uint32_t reserved3;
  uint32_t firstCluster;
  uint64_t dataLength;
};
static_assert(sizeof(ExfatStreamEntry) == 32);

struct ExfatEntryName {  // 32 bytes, type 0xC1
  uint8_t entryType;
  uint8_t generalSecondaryFlags;
  uint16_t fileName[15];
};
static_assert(sizeof(ExfatEntryName) == 32);

struct ExfatLabelEntry {  // 32 bytes, type 0x83 (0x03 when empty)
  uint8_t entryType;
  uint8_t characterCount;
  uint16_t volumeLabel[11];
  uint8_t reserved[8];
};
static_assert(sizeof(ExfatLabelEntry) == 32);

struct ExfatBitmapEntry {  // 32 bytes, type 0x81
  uint8_t entryType;
  uint8_t bitmapFlags;
  uint8_t reserved[18];
  uint32_t firstCluster;
  uint64_t dataLength;
};
static_assert(sizeof(ExfatBitmapEntry) == 32);

struct ExfatUpcaseEntry {  // 32 bytes, type 0x82
  uint8_t entryType;
  uint8_t reserved1[3];
  uint32_t tableChecksum;
  uint8_t reserved2[12];
  uint32_t firstCluster;
  uint64_t dataLength;
};
static_assert(sizeof(ExfatUpcaseEntry) == 32);

#pragma pack(pop)

namespace ExfatEntryType {
constexpr uint8_t kBitmap = 0x81;
constexpr uint8_t kUpcase = 0x82;
constexpr uint8_t kLabel = 0x83;
constexpr uint8_t kEmptyLabel = 0x03;
constexpr uint8_t kFile = 0x85;
constexpr uint8_t kStream = 0xC0;
constexpr uint8_t kName = 0xC1;
}  // namespace ExfatEntryType

namespace ExfatFlags {
constexpr uint8_t kAllocationPossible = 0x01;
constexpr uint8_t kNoFatChain = 0x02;
}  // namespace ExfatFlags

namespace ExfatFat {
constexpr uint32_t kBad = 0xFFFFFFF7;
constexpr uint32_t kMedia = 0xFFFFFFF8;
constexpr uint32_t kEnd = 0xFFFFFFFF;
}  // namespace ExfatFat
