// FatPages: the entries of one file allocation table (FAT16, FAT32 or
// exFAT), read a page at a time as chains reach them and kept up to a bound,
// so a walk along many chains reads each part of a large FAT about once.
//
// Plain value over a lent read function; one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class FatPages {
 public:
  // `length` bytes at byte `offset` of the FAT into `out`; true only when
  // every byte was read.
  using Read = std::function<bool(uint64_t offset, uint8_t* out, uint64_t length)>;

  // A FAT of `entries` entries of `entryBytes` (2 or 4) bytes each, whose
  // reads `read` does in whole units of `unit` bytes (a sector). `mask`
  // keeps the bits an entry uses (FAT32 reserves its top four).
  FatPages(Read read, uint32_t entryBytes, uint64_t entries, uint32_t unit, uint32_t mask = 0xFFFFFFFF);

  // The entry of `cluster`; nullopt past the table or when it cannot be read.
  std::optional<uint32_t> entry(uint32_t cluster);

 private:
  const std::vector<uint8_t>* load(uint64_t index);

  Read read_;
  uint32_t entryBytes_;
  uint64_t bytes_;
  uint32_t unit_;
  uint32_t mask_;
  std::unordered_map<uint64_t, std::vector<uint8_t>> pages_;
  std::deque<uint64_t> order_;  // oldest page first
};
