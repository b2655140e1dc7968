// The conversion bitmaps of a BitLocker volume: one bit per encrypt block of
// a region, set when the block is stored encrypted.
#pragma once

#include <cstdint>
#include <vector>

namespace volume {

// Bit i is bit (i mod 8) of byte i / 8, least significant first. Accessors
// ignore indexes at or past `count`.
struct bitmap_t {
  uint64_t count = 0;
  std::vector<uint8_t> bits;

  bitmap_t() = default;
  // `count` bits, all clear, in ceil(count / 8) bytes rounded up to a
  // multiple of 4.
  explicit bitmap_t(uint64_t bitCount);

  bool get(uint64_t i) const;
  void set(uint64_t i);
  void clear(uint64_t i);
  uint64_t used_count() const;
};

}  // namespace volume

namespace bitlocker::metadata {

// One conversion region of the volume.
struct eow_bitmap_record_t {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t block_size = 0;
  volume::bitmap_t eowbitmap;

  eow_bitmap_record_t() = default;
  // `blockSize` 0 gives an empty bitmap.
  eow_bitmap_record_t(uint64_t offset, uint64_t size, uint64_t blockSize);

  bool encrypted() const { return eowbitmap.used_count() == eowbitmap.count; }
  bool decrypted() const { return eowbitmap.used_count() == 0; }
  // The bit of the block that holds byte `o` of the volume.
  bool encrypted(uint64_t o) const;
  bool contains(uint64_t o) const { return o >= offset && o - offset < size; }
};

}  // namespace bitlocker::metadata
