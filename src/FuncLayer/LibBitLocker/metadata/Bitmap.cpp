/*
 * Tracks which blocks of a region are encrypted, one bit per block. A region record translates
 * volume offsets into bit indexes, and the bitmap bounds-checks them, so an index outside it reads
 * as clear.
 */
#include "FuncLayer/LibBitLocker/metadata/Bitmap.h"

#include <bit>

namespace volume {

bitmap_t::bitmap_t(uint64_t bitCount) : count(bitCount) {
  const uint64_t bytes = (bitCount + 7) / 8;
  // 33 bits need 5 bytes, which are padded to 8.
  bits.assign((bytes + 3) / 4 * 4, 0);
}

bool bitmap_t::get(uint64_t i) const {
  return i < count && i / 8 < bits.size() && (bits[i / 8] >> (i % 8)) & 1;
}

void bitmap_t::set(uint64_t i) {
  if (i < count && i / 8 < bits.size()) bits[i / 8] |= uint8_t(1u << (i % 8));
}

void bitmap_t::clear(uint64_t i) {
  if (i < count && i / 8 < bits.size()) bits[i / 8] &= uint8_t(~(1u << (i % 8)));
}

uint64_t bitmap_t::used_count() const {
  uint64_t n = 0;
  const uint64_t whole = count / 8;
  for (uint64_t b = 0; b < whole && b < bits.size(); ++b) n += std::popcount(bits[b]);
  // Bits of the last partial byte are tested singly, so padding past `count` is not counted.
  for (uint64_t i = whole * 8; i < count; ++i) n += get(i);
  return n;
}

}  // namespace volume

namespace bitlocker::metadata {

// A partial block at the end of the region gets its own bit.
eow_bitmap_record_t::eow_bitmap_record_t(uint64_t o, uint64_t s, uint64_t blockSize)
    : offset(o), size(s), block_size(blockSize),
      eowbitmap(blockSize ? (s / blockSize + (s % blockSize != 0)) : 0) {}

bool eow_bitmap_record_t::encrypted(uint64_t o) const {
  // An offset before the region would wrap around in the unsigned subtraction below.
  if (!block_size || o < offset) return false;
  return eowbitmap.get((o - offset) / block_size);
}

}  // namespace bitlocker::metadata
