// The conversion journal: what makes an in-place pass safe to stop or kill
// at any moment.
//
// A pass converts the volume one step (a range of sectors) at a time. Before
// it overwrites a step's sectors it records, in every metadata-block copy,
// the step's range and for each sector one mark byte: the place of a bit, in
// the sector's first 16 bytes, where its encrypted and its plain form differ
// (low 7 bits), and that bit's value in the encrypted form (high bit). Only
// then are the sectors rewritten. Whatever sectors of the step reached the
// disk when the pass stops (each whole, in its old or its new form), a reader
// tells each one apart by its mark: a sector whose bit matches is stored
// encrypted, any other is plain. A mark gives away at most the first few
// bits of a sector's plain form, and only of a step whose plain form is on
// the disk as it runs. Journals of earlier versions (version 1) hold
// a 64-bit fingerprint of each sector's encrypted form instead, eight times
// the room per sector; they are still read, so that their volumes resume.
//
// On disk the journal lies in the free tail of each metadata block, after
// the checksum record, which covers only the used part: a 64-byte header in
// the block's last 64 bytes and the mark table right before it. A
// copy carrying a journal says so in its block header: conversion state 2
// (a conversion running) and the header's convert-size field holding the
// journal header's CRC-32 with bit 0 set, so a copy whose head and tail come
// from two different writes is refused. The journal also names the
// encrypted volume size of its block: a step below the size when
// decrypting (it ends there), above it when encrypting (it starts there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitlocker {

namespace metadata {
#pragma pack(push, 1)
struct conversion_journal_t {  // 64 bytes, the last 64 bytes of a metadata block
  char signature[8];           // "CONVJRNL"
  uint16_t header_size;        // 64
  uint16_t version;            // 2 (1: earlier versions)
  uint32_t sector_size;
  uint64_t range_offset;
  uint64_t range_size;
  uint64_t encrypted_volume_size;
  uint32_t count;              // table entries, right before the header: marks, 1 byte each (version 1:
                               // fingerprints, 8 bytes each)
  uint8_t direction;           // 1 decrypting, 2 encrypting
  uint8_t reserved[11];
  uint32_t table_crc32;
  uint32_t header_crc32;       // of the 60 bytes before it
};
#pragma pack(pop)
static_assert(sizeof(conversion_journal_t) == 64);
}  // namespace metadata

// 64-bit fingerprint of one sector's bytes (version 1 journals).
uint64_t sector_fingerprint(const uint8_t* sector, size_t size);

struct conversion_journal {
  enum direction_t : uint8_t { kDecrypting = 1, kEncrypting = 2 };
  static constexpr uint16_t kRunningState = 2;
  static constexpr uint16_t kVersion = 2;

  bool active = false;
  uint16_t version = kVersion;
  uint8_t direction = kDecrypting;
  uint64_t offset = 0;  // the step's range, whole sectors
  uint64_t size = 0;
  uint32_t sector = 512;
  // One per sector of the range, marks in version 2, fingerprints in
  // version 1; sectors the pass leaves alone (metadata, the BitLocker boot
  // sector) have 0 and are never asked about.
  std::vector<uint8_t> marks;
  std::vector<uint64_t> fingerprints;

  // The mark of a sector whose encrypted form is `encrypted` and whose plain
  // form is `plain` (`size` bytes each); false when their first 16 bytes are
  // equal (a chance of 2^-128 for a sound cipher).
  static bool mark(const uint8_t* encrypted, const uint8_t* plain, size_t size, uint8_t& out);
  // Marks of a sector that keeps its one form during the step.
  static uint8_t mark_encrypted(const uint8_t* encrypted) { return uint8_t((encrypted[0] & 1u) << 7); }
  static uint8_t mark_plain(const uint8_t* plain) { return uint8_t((~plain[0] & 1u) << 7); }

  bool covers(uint64_t o) const { return active && o >= offset && o - offset < size; }
  // The sector at volume offset `o` (covered) holding `data` is stored
  // encrypted.
  bool encrypted(uint64_t o, const uint8_t* data) const;

  // The on-disk record, in the journal's version: the table followed by the
  // header, and the value the block header's convert-size field must hold.
  // Empty when inactive.
  std::vector<uint8_t> record(uint64_t encrypted_volume_size, uint32_t* binding) const;
  // How many bytes record() takes for `count` sectors in the current version.
  static size_t record_size(size_t count) { return count + sizeof(metadata::conversion_journal_t); }

  // Reads the journal of a 65536-byte block whose checked content ends at
  // `content_end`; every field is checked against the block, `binding`, the
  // block's encrypted volume size and `volume_size` (0: unknown).
  static bool parse(const uint8_t* block, size_t length, size_t content_end, uint32_t binding,
                    uint64_t encrypted_volume_size, uint64_t volume_size, conversion_journal& out);
};

}  // namespace bitlocker
