// CheckSum: the exFAT checksums and name hash, and up-casing by the
// recommended up-case table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DiskOperations/Common/DataBuffer.h"

uint16_t ExfatChecksum16(const uint8_t* data, size_t length, uint16_t sum, bool includeAll);
// With `skipVolumeFields`, bytes 106, 107 and 112 (VolumeFlags and
// PercentInUse of a boot sector) are left out.
uint32_t ExfatChecksum32(const uint8_t* data, size_t length, uint32_t sum, bool skipVolumeFields);

class CheckSum {
 public:
  // The EntrySetChecksum of an entry set (bytes 2 and 3 of its first entry skipped).
  static uint16_t CalDirEntryCheckSum(const uint8_t* bytes, size_t length);
  static uint16_t CalDirEntryCheckSum(const DataBuffer& buffer) {
    return CalDirEntryCheckSum(buffer.data(), buffer.size());
  }
  static std::u16string ToUpper(const std::u16string& name);
  static uint16_t NameHash(const std::u16string& name);
};
