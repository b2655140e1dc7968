/*
 * Checks each stride's last word against the sequence number and restores the saved word in place.
 */
#include "FuncLayer/DiskParse/NtfsUpdateSequence.h"

#include <cstring>

bool NtfsUpdateSequence::Undo(std::vector<uint8_t>& bytes, uint16_t usaOffset, uint16_t usaCount) {
  const size_t size = bytes.size();
  if (size < kStride || size % kStride != 0 || usaCount != size / kStride + 1) return false;
  // The first stride's last word is itself replaced, so the array must end by byte 510.
  if (usaOffset % 2 != 0 || size_t{usaOffset} + 2u * usaCount > kStride - 2) return false;
  uint16_t sequence;
  std::memcpy(&sequence, bytes.data() + usaOffset, 2);
  for (uint32_t i = 1; i < usaCount; ++i) {
    uint8_t* last = bytes.data() + size_t{i} * kStride - 2;
    uint16_t found;
    std::memcpy(&found, last, 2);
    if (found != sequence) return false;
    std::memcpy(last, bytes.data() + usaOffset + 2 * i, 2);
  }
  return true;
}
