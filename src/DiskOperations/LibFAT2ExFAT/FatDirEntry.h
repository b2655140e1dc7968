// The 32-byte entries of a FAT directory. Packed, little-endian.
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

#pragma pack(push, 1)

struct FatDirEntry {  // a short entry
  uint8_t name[11];
  uint8_t attributes;
  uint8_t caseFlags;       // 0x08 lower-case base, 0x10 lower-case extension, 0x01 encrypted
  uint8_t createTenths;    // 10 ms units, 0..199 (Linux reads 200..255 too)
  uint16_t createTime;
  uint16_t createDate;
  uint16_t accessDate;
  uint16_t firstClusterHigh;
  uint16_t writeTime;
  uint16_t writeDate;
  uint16_t firstClusterLow;
  uint32_t fileSize;
};
static_assert(sizeof(FatDirEntry) == 32);

struct FatNameEntry {  // one piece of a long name
  uint8_t order;  // sequence number; 0x40 marks the last piece
  uint16_t name1[5];
  uint8_t attributes;  // 0x0F
  uint8_t type;
  uint8_t checksum;
  uint16_t name2[6];
  uint16_t firstCluster;
  uint16_t name3[2];
};
static_assert(sizeof(FatNameEntry) == 32);

#pragma pack(pop)

namespace FatAttr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
constexpr uint8_t kLongName = 0x0F;
}  // namespace FatAttr
