/*
 * Turns the journal of one conversion step into its on-disk record and back, and tells from it in
 * which form a sector is stored. A pass gathers one mark per sector while it holds both forms in
 * memory; record() packs the marks with a header and returns the binding value for the block
 * header. parse() runs that path backwards and fills the journal once everything has matched,
 * after which encrypted() looks up a sector's entry. Version 1 takes the same path with
 * fingerprints in place of marks.
 */
#include "FuncLayer/LibBitLocker/conversion/ConversionJournal.h"

#include <algorithm>
#include <cstring>

#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker {

using metadata::conversion_journal_t;

namespace {
constexpr char kSignature[8] = {'C', 'O', 'N', 'V', 'J', 'R', 'N', 'L'};
constexpr size_t kHeaderCovered = offsetof(conversion_journal_t, header_crc32);
// Bytes per sector in the table of each version.
size_t entrySize(uint16_t version) { return version == 1 ? 8 : 1; }

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}
}  // namespace

// The size seeds the hash; whole 8-byte words go in first, then the leftover bytes one by one
// (none for 512 bytes, which are 64 words). Version 1 tables on disk hold these values, so the
// constants, shifts and order must not change.
uint64_t sector_fingerprint(const uint8_t* sector, size_t size) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, sector + i, 8);
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
  }
  for (; i < size; ++i) h = (h ^ sector[i]) * 0x100000001b3ull;
  return mix(h);
}

// Picks the lowest differing bit of the first differing byte. If byte 2 is the first to differ,
// 0x5A encrypted and 0x52 plain, the bit is 3, its place is 2 * 8 + 3 = 19 and its encrypted value
// is 1, so the mark is 0x80 | 19 = 0x93.
bool conversion_journal::mark(const uint8_t* encrypted, const uint8_t* plain, size_t size, uint8_t& out) {
  for (size_t i = 0; i < std::min<size_t>(size, 16); ++i) {
    const unsigned differ = unsigned(encrypted[i] ^ plain[i]);
    if (differ == 0) continue;
    const unsigned bit = unsigned(__builtin_ctz(differ));
    out = uint8_t(((encrypted[i] >> bit) & 1u) << 7 | (i * 8 + bit));
    return true;
  }
  return false;
}

// The caller must have checked covers(o), since an offset below the range would wrap the
// subtraction. A sector past the table's end counts as plain.
bool conversion_journal::encrypted(uint64_t o, const uint8_t* data) const {
  const uint64_t i = (o - offset) / sector;
  if (version == 1) return i < fingerprints.size() && sector_fingerprint(data, sector) == fingerprints[i];
  if (i >= marks.size()) return false;
  const unsigned place = marks[i] & 0x7fu;
  return ((data[place / 8] >> (place % 8)) & 1u) == unsigned(marks[i] >> 7);
}

std::vector<uint8_t> conversion_journal::record(uint64_t encrypted_volume_size, uint32_t* binding) const {
  if (!active) return {};
  const size_t count = version == 1 ? fingerprints.size() : marks.size();
  const size_t table = count * entrySize(version);
  std::vector<uint8_t> out(table + sizeof(conversion_journal_t), 0);
  std::memcpy(out.data(), version == 1 ? static_cast<const void*>(fingerprints.data()) : marks.data(), table);
  conversion_journal_t h{};
  std::memcpy(h.signature, kSignature, 8);
  h.header_size = sizeof h;
  h.version = version;
  h.sector_size = sector;
  h.range_offset = offset;
  h.range_size = size;
  h.encrypted_volume_size = encrypted_volume_size;
  h.count = uint32_t(count);
  h.direction = direction;
  // The table's checksum is itself covered by the header's, so it has to be set first.
  h.table_crc32 = utils::crc32(out.data(), table);
  h.header_crc32 = utils::crc32(reinterpret_cast<const uint8_t*>(&h), kHeaderCovered);
  std::memcpy(out.data() + table, &h, sizeof h);
  if (binding) *binding = h.header_crc32 | 1u;
  return out;
}

bool conversion_journal::parse(const uint8_t* block, size_t length, size_t content_end, uint32_t binding,
                               uint64_t encrypted_volume_size, uint64_t volume_size, conversion_journal& out) {
  out = conversion_journal{};
  conversion_journal_t h;
  // The length is tested first, so that the subtraction after it cannot wrap.
  if (!block || length < sizeof h || content_end > length - sizeof h) return false;
  std::memcpy(&h, block + length - sizeof h, sizeof h);
  if (std::memcmp(h.signature, kSignature, 8) != 0 || h.header_size != sizeof h || (h.version != 1 && h.version != 2)) {
    return false;
  }
  if (utils::crc32(reinterpret_cast<const uint8_t*>(&h), kHeaderCovered) != h.header_crc32 ||
      (h.header_crc32 | 1u) != binding) {
    return false;
  }
  const uint64_t table = uint64_t(h.count) * entrySize(h.version);
  if (h.count == 0 || table > length - sizeof h - content_end) return false;
  if ((h.sector_size != 512 && h.sector_size != 4096) || h.range_size != uint64_t(h.count) * h.sector_size ||
      h.range_offset % h.sector_size != 0) {
    return false;
  }
  // Keeps the sums below from wrapping round and passing as a small, valid range end.
  if (h.range_offset > UINT64_MAX - h.range_size) return false;
  if (volume_size != 0 && h.range_offset + h.range_size > volume_size) return false;
  // The step lies just below the encrypted part's end while decrypting, just
  // above it while encrypting.
  if (h.direction == kDecrypting) {
    if (h.range_offset + h.range_size != encrypted_volume_size) return false;
  } else if (h.direction == kEncrypting) {
    if (h.range_offset != encrypted_volume_size) return false;
  } else {
    return false;
  }
  const uint8_t* bytes = block + length - sizeof h - table;
  if (utils::crc32(bytes, size_t(table)) != h.table_crc32) return false;
  out.active = true;
  out.version = h.version;
  out.direction = h.direction;
  out.offset = h.range_offset;
  out.size = h.range_size;
  out.sector = h.sector_size;
  if (h.version == 1) {
    out.fingerprints.resize(h.count);
    std::memcpy(out.fingerprints.data(), bytes, size_t(table));
  } else {
    out.marks.assign(bytes, bytes + table);
  }
  return true;
}

}  // namespace bitlocker
