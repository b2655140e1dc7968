// On-disk MBR and EBR sector (512 bytes) and its 16-byte partition entries.
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"
#include "Platform/MbrListing.h"

namespace QMX {

#pragma pack(push, 1)
struct MbrPartitionEntry {  // 16 bytes
  uint8_t status;
  uint8_t chsFirst[3];
  uint8_t type;
  uint8_t chsLast[3];
  uint32_t firstSector;  // absolute in the MBR; relative in an EBR
  uint32_t sectorCount;
};
static_assert(sizeof(MbrPartitionEntry) == 16);

struct MbrHeader {  // 512 bytes
  uint8_t bootCode[440];
  uint32_t diskSignature;
  uint16_t reserved;
  MbrPartitionEntry entries[4];  // an EBR uses the first two
  uint16_t bootSignature;        // 0xAA55
};
static_assert(sizeof(MbrHeader) == 512);
#pragma pack(pop)

constexpr uint16_t kBootSignature = 0xAA55;
constexpr uint8_t kProtectiveType = 0xEE;

// Link entries of an extended chain.
inline bool IsExtendedType(uint8_t type) { return vc::MbrListing::isExtendedType(type); }

}  // namespace QMX
