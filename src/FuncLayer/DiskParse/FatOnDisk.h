// On-disk FAT boot sector: the BIOS parameter block common to FAT16 and
// FAT32, and the two extensions that follow it. Packed, little-endian.
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

#pragma pack(push, 1)

struct FatBpb {  // 36 bytes at offset 0
  uint8_t jump[3];
  char oemName[8];
  uint16_t bytesPerSector;
  uint8_t sectorsPerCluster;
  uint16_t reservedSectors;  // the first FAT starts here
  uint8_t numFats;
  uint16_t rootEntries;      // 0 on FAT32
  uint16_t totalSectors16;   // 0: the 32-bit field holds the size
  uint8_t media;
  uint16_t fatSize16;        // 0 on FAT32
  uint16_t sectorsPerTrack;
  uint16_t numberOfHeads;
  uint32_t hiddenSectors;
  uint32_t totalSectors32;
};
static_assert(sizeof(FatBpb) == 36);

struct Fat16Extension {  // 26 bytes at offset 36
  uint8_t driveNumber;
  uint8_t reserved;
  uint8_t bootSignature;
  uint32_t volumeId;
  char volumeLabel[11];
  char fsType[8];  // "FAT16   " (offset 54)
};
static_assert(sizeof(Fat16Extension) == 26);

struct Fat32Extension {  // 54 bytes at offset 36
  uint32_t fatSize32;
  uint16_t extFlags;
  uint16_t fsVersion;
  uint32_t rootCluster;
  uint16_t fsInfoSector;
  uint16_t backupBootSector;
  uint8_t reserved[12];
  uint8_t driveNumber;
  uint8_t reserved1;
  uint8_t bootSignature;
  uint32_t volumeId;
  char volumeLabel[11];
  char fsType[8];  // "FAT32   " (offset 82)
};
static_assert(sizeof(Fat32Extension) == 54);

#pragma pack(pop)
