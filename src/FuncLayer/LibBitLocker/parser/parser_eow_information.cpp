#include "FuncLayer/LibBitLocker/parser/parser_eow_information.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker::parser {

using namespace metadata;

namespace {
// CRC-32 of `length` bytes with the 4-byte field at `field` taken as 0.
uint32_t crcWithout(ByteView data, size_t length, size_t field) {
  std::vector<uint8_t> copy(data.data, data.data + length);
  std::memset(copy.data() + field, 0, 4);
  return utils::crc32(copy);
}

bool signatureIs(ByteView data, const char* signature, size_t n) {
  return data.has(0, n) && std::memcmp(data.data, signature, n) == 0;
}
}  // namespace

uint64_t parser_eow_information::eow_alloc_align(uint64_t x) const { return utils::alignup2(x, alloc_size()); }

uint64_t parser_eow_information::max_record_size() const {
  const uint64_t sector = sector_size();
  if (sector < 16) return 0;
  return encrypt_block_size_ / (sector / 16) + 2 * sector;
}

uint64_t parser_eow_information::convlog_size() const { return 2 * max_record_size() + 2 * sector_size(); }

std::vector<uint64_t> parser_eow_information::eowbitmap_offset() const {
  std::vector<uint64_t> out;
  for (const auto& p : metadata_ctrl_.eow.bitmap) out.push_back(p.offset);
  return out;
}

std::vector<uint64_t> parser_eow_information::convlog_offset() const {
  std::vector<uint64_t> out;
  for (const auto& p : metadata_ctrl_.eow.convlog) out.push_back(p.offset);
  return out;
}

bool parser_eow_information::region_inside_volume(uint64_t offset, uint64_t size) const {
  const uint64_t volume = volume_ctrl_.volume_size;
  return volume == 0 || (offset <= volume && size <= volume - offset);
}

bool parser_eow_information::parse_eow_information(ByteView data) {
  fve_eow_information_t info;
  if (!signatureIs(data, "FVE-EOW\0", 8) || !data.read(0, info)) return false;
  if (info.covered_size < sizeof info || info.covered_size > data.size ||
      uint64_t(info.covered_size) != sizeof info + 8ull * info.nb_regions) {
    return false;
  }
  if (crcWithout(data, info.covered_size, offsetof(fve_eow_information_t, crc32)) != info.crc32) return false;
  if (info.sector_size != sector_size() || info.alloc_size != alloc_size()) return false;
  const uint64_t block = info.encrypt_block_size;
  if (block == 0 || block % sector_size() != 0 || block > kMaxEncryptBlock) return false;
  encrypt_block_size_ = block;
  if (info.max_record_size != max_record_size() || info.convlog_size != convlog_size()) return false;

  regions_.assign(info.nb_regions, eow_bitmap_record_t());
  block_journals_.assign(info.nb_regions, conversion_journal());
  metadata_ctrl_.eow.resize(info.nb_regions);
  for (uint32_t i = 0; i < info.nb_regions; ++i) {
    data.read(sizeof info + 8 * i, metadata_ctrl_.eow.bitmap[i].offset);
  }
  return true;
}

bool parser_eow_information::parse_eow_bitmap_header(ByteView data, uint64_t& region_index, uint64_t& record_size) {
  fve_eow_bitmap_header_t h;
  if (!signatureIs(data, "FVE-EOWB", 8) || !data.read(0, h) || h.header_size != sizeof h) return false;
  if (uint64_t(h.eow_bitmap_size) != data.size + 2ull * h.record_size) return false;
  if (crcWithout(data, data.size, offsetof(fve_eow_bitmap_header_t, crc32)) != h.crc32) return false;
  if (h.region_index >= eow_region_count() || h.record_size < sizeof(fve_eow_bitmap_record_header_t) ||
      h.record_size > kMaxBitmapRecord || h.region_size == 0 || !region_inside_volume(h.region_offset, h.region_size) ||
      !region_inside_volume(h.convlog_offset, convlog_size())) {
    return false;
  }
  const uint64_t k = h.region_index;
  metadata_ctrl_.eow.bitmap[k].size = h.eow_bitmap_size;
  metadata_ctrl_.eow.convlog[k] = {h.convlog_offset, convlog_size()};
  regions_[k] = eow_bitmap_record_t(h.region_offset, h.region_size, encrypt_block_size_);
  region_index = k;
  record_size = h.record_size;
  return true;
}

bool parser_eow_information::parse_eow_bitmap_record(ByteView data, uint64_t k) {
  if (k >= regions_.size() || data.size % 2 != 0 || !signatureIs(data, "FVE-EOWB", 8)) return false;
  auto& bitmap = regions_[k].eowbitmap;
  const size_t half = data.size / 2;
  std::vector<uint8_t> combined;
  bool any = false;
  for (int r = 0; r < 2; ++r) {
    const ByteView record = data.sub(r * half, half);
    fve_eow_bitmap_record_header_t h;
    if (!signatureIs(record, "FVE-EOWB", 8) || !record.read(0, h) || h.header_size != sizeof h || h.size != half) {
      continue;
    }
    if (crcWithout(record, half, offsetof(fve_eow_bitmap_record_header_t, crc32)) != h.crc32) continue;
    if (h.bitmap_count != bitmap.count) continue;
    const ByteView bits = record.sub(sizeof h, bitmap.bits.size());
    if (bits.size != bitmap.bits.size()) continue;
    if (!any) {
      combined = bits.bytes();
      any = true;
      continue;
    }
    for (size_t i = 0; i < combined.size(); ++i) {
      combined[i] = process_of_decrypt() ? (combined[i] & bits.data[i]) : (combined[i] | bits.data[i]);
    }
  }
  if (!any) return false;
  bitmap.bits = std::move(combined);
  return true;
}

namespace {
// The block journal in a conversion-log record's payload, checked against
// region `r` (index `k`) and the block size; inactive when there is none.
conversion_journal blockJournal(ByteView payload, uint64_t k, const eow_bitmap_record_t& r, uint64_t block,
                                uint64_t sector) {
  conversion_journal out;
  eow_block_journal_t h;
  if (payload.size < sizeof h || !payload.read(payload.size - sizeof h, h)) return out;
  if (std::memcmp(h.signature, "EOWBLKJR", 8) != 0 || h.header_size != sizeof h || h.version != 1) return out;
  if (utils::crc32(payload.data + payload.size - sizeof h, offsetof(eow_block_journal_t, header_crc32)) !=
      h.header_crc32) {
    return out;
  }
  // One whole block of the region, one fingerprint per sector.
  if (h.sector_size != sector || h.region_index != k || h.block_offset < r.offset ||
      (h.block_offset - r.offset) % block != 0 || h.block_offset - r.offset >= r.size || h.block_size == 0 ||
      h.block_size != std::min(block, r.size - (h.block_offset - r.offset)) || h.block_size % sector != 0 ||
      h.count != h.block_size / sector || uint64_t(h.count) * 8 > payload.size - sizeof h) {
    return out;
  }
  if (utils::crc32(payload.data, size_t(h.count) * 8) != h.table_crc32) return out;
  out.active = true;
  out.version = 1;
  out.direction = conversion_journal::kDecrypting;
  out.offset = h.block_offset;
  out.size = h.block_size;
  out.sector = h.sector_size;
  out.fingerprints.resize(h.count);
  std::memcpy(out.fingerprints.data(), payload.data, size_t(h.count) * 8);
  return out;
}
}  // namespace

bool parser_eow_information::parse_convlog(ByteView data, uint64_t k) {
  fve_eow_convlog_header_t h;
  if (k >= regions_.size() || !signatureIs(data, "OLRDHEVF", 8) || !data.read(0, h) || h.header_size != sizeof h) {
    return false;
  }
  if (volume_ctrl_.volume_size != 0 && h.encrypted_volume_size > volume_ctrl_.volume_size) return false;
  encrypted_volume_size_ = h.encrypted_volume_size;
  if (h.encrypt_block_size != encrypt_block_size_ || h.max_record_size != max_record_size() ||
      h.record_count != 2 || h.encrypted_off != regions_[k].offset) {
    return false;
  }
  const uint64_t sector = sector_size();
  // The header sector and its copy after the two records.
  const uint64_t copyAt = uint64_t(h.sector_size) + 2 * max_record_size();
  if (!data.has(0, sector) || copyAt > data.size || !data.has(size_t(copyAt), sector) ||
      std::memcmp(data.data, data.data + copyAt, sector) != 0) {
    return false;
  }
  // A record's payload when the record passes its checks.
  auto payloadOf = [&](uint64_t at, ByteView& payload) {
    fve_eow_convlog_record_header_t r;
    if (at > data.size || !data.read(size_t(at), r) || r.header_size != sizeof r) return false;
    if (utils::crc32(data.data + at, 28) != r.header_crc32) return false;
    payload = data.sub(size_t(at + sector), r.record_size);
    return payload.size == r.record_size && utils::crc32(payload.data, payload.size) == r.record_crc32;
  };
  ByteView payload(nullptr, 0);
  if (block_journals_.size() < regions_.size()) block_journals_.resize(regions_.size());
  block_journals_[k] = payloadOf(h.sector_size, payload)
                           ? blockJournal(payload, k, regions_[k], encrypt_block_size_, sector)
                           : conversion_journal();
  return true;
}

void parser_eow_information::clear_eow() {
  regions_.clear();
  block_journals_.clear();
  metadata_ctrl_.eow.resize(0);
}

const eow_bitmap_record_t* parser_eow_information::get_eow_region_from_offset(uint64_t o) const {
  for (const auto& r : regions_) {
    if (r.contains(o)) return &r;
  }
  return nullptr;
}

eow_bitmap_record_t* parser_eow_information::get_eow_region_from_offset(uint64_t o) {
  for (auto& r : regions_) {
    if (r.contains(o)) return &r;
  }
  return nullptr;
}

bool parser_eow_information::contains_metadata(uint64_t o, size_t) const {
  auto inside = [o](const fve_metadata_pos& p) { return o >= p.offset && o - p.offset < p.size; };
  const auto& ctrl = metadata_ctrl_;
  return std::any_of(ctrl.information.begin(), ctrl.information.end(), inside) ||
         std::any_of(ctrl.eow.convlog.begin(), ctrl.eow.convlog.end(), inside) ||
         std::any_of(ctrl.eow.bitmap.begin(), ctrl.eow.bitmap.end(), inside);
}

bool parser_eow_information::encrypted_from_offset(uint64_t o) const {
  if (eow_region_count() != 0 && o > metadata_ctrl_.vblock.offset) {
    const eow_bitmap_record_t* r = get_eow_region_from_offset(o);
    return r && r->encrypted(o);
  }
  return encrypted_volume_size_ != 0 && o < encrypted_volume_size_;
}

bool parser_eow_information::full_encrypted(bool skip) const {
  const uint64_t x = skip ? metadata_ctrl_.vblock.offset : 0;
  return std::all_of(regions_.begin(), regions_.end(),
                     [x](const eow_bitmap_record_t& r) { return (x != 0 && r.offset == x) || r.encrypted(); });
}

bool parser_eow_information::full_decrypted(bool skip) const {
  const uint64_t x = skip ? metadata_ctrl_.vblock.offset : 0;
  return std::all_of(regions_.begin(), regions_.end(),
                     [x](const eow_bitmap_record_t& r) { return (x != 0 && r.offset == x) || r.decrypted(); });
}

uint64_t parser_eow_information::encrypted_block() const {
  uint64_t n = 0;
  for (const auto& r : regions_) n += r.eowbitmap.used_count();
  return n;
}

uint64_t parser_eow_information::total_block() const {
  uint64_t n = 0;
  for (const auto& r : regions_) n += r.eowbitmap.count;
  return n;
}

void parser_eow_information::adjust_eow_bitmaps(uint64_t V, uint64_t C, uint64_t S, uint64_t O,
                                                const std::array<uint64_t, 3>& info,
                                                std::vector<eow_bitmap_record_t>& regions) {
  const uint64_t block = bitlocker::encrypt_block_size();
  const uint64_t M = block * 8 * 4060;
  const uint64_t R = V - S;
  const uint64_t q = R ? R / std::min(M, R) : 0;
  uint64_t L;
  if (q < 4) {
    L = utils::alignup2(R / 4, block);
  } else if (q <= 128) {
    L = M;
  } else {
    L = R / 128;
  }
  L -= L % 0x2000000;
  constexpr uint64_t k16M = 16ull << 20, k32M = 32ull << 20;
  for (uint64_t c = S; c < V;) {
    uint64_t length;
    if (c == info[0] || c == info[1] || c == info[2]) {
      length = information_block_size();
    } else if (c == O) {
      length = S;
    } else {
      const uint64_t end = c + L;
      if (end < c) throw std::overflow_error("Overflow detection in end-of-range calculations");
      uint64_t e = std::min(end, V - C);
      if (e > 0 && C) e -= e % C;
      if (c < O && e > O) {
        length = O - c;
      } else {
        const uint64_t stop = std::min(utils::alignup2(e - k16M, k32M) + k16M, V);
        // A range that does not move forward cannot be laid out.
        if (stop <= c) throw std::overflow_error("Overflow detection in end-of-range calculations");
        length = stop - c;
      }
    }
    if (length == 0) throw std::overflow_error("Overflow detection in end-of-range calculations");
    regions.emplace_back(c, length, block);
    c += length;
  }
}

}  // namespace bitlocker::parser
