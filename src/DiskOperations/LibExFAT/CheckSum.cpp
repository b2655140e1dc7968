/*
 * Both checksums rotate the running sum right by one bit and then add the next byte. The entry set
 * checksum and the name hash build on the 16-bit form, passing the sum on from call to call.
 */
#include "DiskOperations/LibExFAT/CheckSum.h"

#include "DiskOperations/LibExFAT/UpcaseTable.h"

uint16_t ExfatChecksum16(const uint8_t* data, size_t length, uint16_t sum, bool includeAll) {
  for (size_t i = 0; i < length; ++i) {
    if (!includeAll && (i == 2 || i == 3)) continue;
    // Unsigned wrap-around is part of the sum: 1 followed by byte 2 gives 0x8000 + 0 + 2 = 0x8002.
    sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + data[i]);
  }
  return sum;
}

uint32_t ExfatChecksum32(const uint8_t* data, size_t length, uint32_t sum, bool skipVolumeFields) {
  for (size_t i = 0; i < length; ++i) {
    if (skipVolumeFields && (i == 106 || i == 107 || i == 112)) continue;
    sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + data[i];
  }
  return sum;
}

uint16_t CheckSum::CalDirEntryCheckSum(const uint8_t* bytes, size_t length) {
  if (length < 32) return 0;
  uint16_t sum = ExfatChecksum16(bytes, 32, 0, false);
  // A separate call, because the skip goes by index within the span and must not hit bytes 2 and 3
  // of later entries.
  return ExfatChecksum16(bytes + 32, length - 32, sum, true);
}

std::u16string CheckSum::ToUpper(const std::u16string& name) {
  const auto& map = UpcaseTable::Mapping();
  std::u16string upper(name);
  for (char16_t& c : upper) c = static_cast<char16_t>(map[static_cast<uint16_t>(c)]);
  return upper;
}

uint16_t CheckSum::NameHash(const std::u16string& name) {
  uint16_t hash = 0;
  for (char16_t c : ToUpper(name)) {
    // Low byte first, whatever the host's byte order.
    const uint8_t pair[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
    hash = ExfatChecksum16(pair, 2, hash, true);
  }
  return hash;
}
