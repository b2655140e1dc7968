// CFatDbr: a copy of a FAT boot sector, classified as FAT16, FAT32 or neither.
#pragma once

#include <cstdint>

#include "FuncLayer/DiskParse/FatOnDisk.h"

class CFatDbr {
 public:
  explicit CFatDbr(const uint8_t* sector);  // reads 512 bytes

  int GetFileSystemType() const { return m_type; }  // 16, 32 or 0
  uint32_t BytesPerSect() const { return m_type ? bpb().bytesPerSector : 0; }
  uint32_t GetSectorsPerCluster() const { return m_type ? bpb().sectorsPerCluster : 0; }
  uint32_t BytesPerClus() const { return BytesPerSect() * GetSectorsPerCluster(); }
  uint32_t GetFatTableStartSector() const { return m_type ? bpb().reservedSectors : 0; }
  uint32_t GetNumberOfFat() const { return m_type ? bpb().numFats : 0; }
  uint32_t GetSectorsPerFat() const;
  uint32_t GetRootDirStartCluster() const { return m_type == 32 ? ext32().rootCluster : 0; }
  uint64_t GetTotalSectors() const;
  const uint8_t* Bytes() const { return m_sector; }

  static bool IsClusterSizeValid(uint32_t sectorsPerCluster);

 private:
  const FatBpb& bpb() const { return *reinterpret_cast<const FatBpb*>(m_sector); }
  const Fat32Extension& ext32() const { return *reinterpret_cast<const Fat32Extension*>(m_sector + 36); }
  int classify() const;

  uint8_t m_sector[512];
  int m_type;
};

// True when the 512 bytes start a FAT32 volume (a boot sector with its jump
// instruction that classifies as FAT32), as on a disk that is one volume
// without a partition table.
bool IsFat32BootSector(const uint8_t* sector);
