// NtfsUpdateSequence: the update sequence that guards NTFS's multi-sector
// records (file records, index nodes, restart pages). Before a write the last
// word of every 512-byte stride is saved in the record's update-sequence
// array and replaced by the sequence number; a stride whose last word is not
// that number was torn by an interrupted write.
//
// Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <vector>

class NtfsUpdateSequence {
 public:
  static constexpr uint32_t kStride = 512;

  // Puts the saved words back into `bytes` (a whole number of strides).
  // False, with `bytes` in an unspecified state, when the array does not fit
  // the first stride's header room, its count does not match the size, or a
  // stride was torn.
  static bool Undo(std::vector<uint8_t>& bytes, uint16_t usaOffset, uint16_t usaCount);
};
