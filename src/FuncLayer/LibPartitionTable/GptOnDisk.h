// On-disk GPT header (the first 512 bytes of its sector; 92 of them used
// when written) and partition entry (128 bytes).
#pragma once

#include <cstdint>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

namespace QMX {

#pragma pack(push, 1)
struct GPTHeader {  // 512 bytes
  char signature[8];  // "EFI PART"
  uint32_t revision;
  uint32_t headerSize;
  uint32_t headerCrc;  // over headerSize bytes with this field 0
  uint32_t reserved;
  uint64_t myLBA;
  uint64_t alternateLBA;
  uint64_t firstUsableLBA;
  uint64_t lastUsableLBA;
  uint8_t diskGuid[16];
  uint64_t entriesLBA;
  uint32_t numEntries;
  uint32_t entrySize;
  uint32_t entriesCrc;  // over numEntries * entrySize bytes
  uint8_t reserved2[420];
};
static_assert(sizeof(GPTHeader) == 512);

struct GptPartitionEntry {  // 128 bytes
  uint8_t typeGuid[16];
  uint8_t uniqueGuid[16];
  uint64_t firstLBA;
  uint64_t lastLBA;  // inclusive
  uint64_t attributes;
  uint16_t name[36];  // UTF-16LE, zero-padded
};
static_assert(sizeof(GptPartitionEntry) == 128);
#pragma pack(pop)

constexpr uint32_t kGptHeaderMinSize = 92;
constexpr uint32_t kGptRevision = 0x00010000;

}  // namespace QMX
