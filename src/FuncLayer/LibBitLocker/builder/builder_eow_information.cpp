/*
 * Serialises the state of a conversion into zero-filled buffers, with fixed headers at computed
 * offsets. Sizes, offsets and region data come from inherited accessors and regions_, which these
 * const methods only read. Bitmap records, conversion-log records and the log header are each
 * written twice, at different positions. A header's CRC is computed while its own CRC field is
 * still zero or lies outside the covered bytes, and the header is stored again once the value is
 * known.
 */
#include "FuncLayer/LibBitLocker/builder/builder_eow_information.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker::builder {

using namespace metadata;
using bytes = builder_information::bytes;

namespace {
template <class T>
void put(bytes& out, size_t at, const T& record) {
  std::memcpy(out.data() + at, &record, sizeof(T));
}
}  // namespace

bool builder_eow_information::build_eow_information(bytes& out) const {
  const uint64_t n = eow_region_count();
  fve_eow_information_t info{};
  std::memcpy(info.signature, "FVE-EOW\0", 8);
  info.header_size = sizeof info;
  info.covered_size = uint16_t(sizeof info + 8 * n);
  info.sector_size = uint32_t(sector_size());
  info.alloc_size = uint32_t(alloc_size());
  info.encrypt_block_size = uint32_t(encrypt_block_size());
  info.convlog_size = uint32_t(convlog_size());
  info.max_record_size = uint32_t(max_record_size());
  info.nb_regions = uint32_t(n);
  const auto eow = eow_information_offset();
  info.eow_information_offset[0] = eow[0];
  info.eow_information_offset[1] = eow[1];
  out.assign(eow_alloc_align(sizeof info + 8 * n), 0);
  put(out, 0, info);
  const auto offsets = eowbitmap_offset();
  for (uint64_t i = 0; i < n; ++i) put(out, sizeof info + 8 * i, offsets[i]);
  // The header and the offset table must both be in place by now, since the CRC covers them
  // together. Three regions make the table 24 bytes long; the alignment padding after it is not
  // covered.
  info.crc32 = utils::crc32(out.data(), info.covered_size);
  put(out, 0, info);
  return true;
}

bool builder_eow_information::build_eow_bitmap(uint64_t k, bytes& out) const {
  if (k >= regions_.size()) return false;
  const auto& r = regions_[k];
  const uint64_t headerBlock = eow_alloc_align(sizeof(fve_eow_bitmap_header_t));
  // One record holds its header and the bitmap, rounded up to the allocation alignment. If
  // headerBlock and z are both 4096, the records start at 4096 and 8192 and the whole area is
  // 12288 bytes.
  const uint64_t z = eow_alloc_align(sizeof(fve_eow_bitmap_record_header_t) + r.eowbitmap.bits.size());
  bytes records;
  build_eow_bitmap_records(k, z, records);
  out.assign(headerBlock, 0);
  out.insert(out.end(), records.begin(), records.end());
  fve_eow_bitmap_header_t h{};
  std::memcpy(h.signature, "FVE-EOWBM\0", 10);
  h.header_size = sizeof h;
  h.eow_bitmap_size = uint32_t(headerBlock + 2 * z);
  h.region_index = uint32_t(k);
  h.region_offset = r.offset;
  h.region_size = r.size;
  const auto logs = convlog_offset();
  h.convlog_offset = k < logs.size() ? logs[k] : 0;
  h.record0_position = uint32_t(headerBlock);
  h.record1_position = uint32_t(headerBlock + z);
  h.record_size = uint32_t(z);
  put(out, 0, h);
  // Covers the entire aligned header block with its zero padding, but not the records, which carry
  // CRCs of their own.
  h.crc32 = utils::crc32(out.data(), headerBlock);
  put(out, 0, h);
  return true;
}

bool builder_eow_information::build_eow_bitmap_records(uint64_t k, uint64_t z, bytes& out) const {
  if (k >= regions_.size()) return false;
  const auto& r = regions_[k];
  // Keeps the bitmap copy below inside the record, and the record length inside its 32-bit size
  // field.
  if (z < sizeof(fve_eow_bitmap_record_header_t) + r.eowbitmap.bits.size() || z > UINT32_MAX) return false;
  out.assign(2 * z, 0);
  for (int i = 0; i < 2; ++i) {
    bytes record(z, 0);
    fve_eow_bitmap_record_header_t h{};
    std::memcpy(h.signature, "FVE-EOWBR\0", 10);
    h.header_size = sizeof h;
    h.size = uint32_t(z);
    h.bitmap_count = uint32_t(r.eowbitmap.count);
    put(record, 0, h);
    std::memcpy(record.data() + sizeof h, r.eowbitmap.bits.data(), r.eowbitmap.bits.size());
    // The bitmap has to be copied in first: this CRC runs over all z bytes, padding included. Both
    // copies come out identical.
    h.crc32 = utils::crc32(record);
    put(record, 0, h);
    std::memcpy(out.data() + i * z, record.data(), z);
  }
  return true;
}

bool builder_eow_information::build_convlog(uint64_t encrypted_volume_size, uint64_t k, bytes& out) const {
  if (k >= regions_.size()) return false;
  const uint64_t sector = sector_size(), maxRecord = max_record_size();
  out.assign(convlog_size(), 0);
  fve_eow_convlog_header_t h{};
  std::memcpy(h.signature, "OLRDHEVF", 8);
  h.header_size = sizeof h;
  h.one = 1;
  h.two = 2;
  h.sector_size = uint32_t(sector);
  h.encrypted_volume_size = encrypted_volume_size;
  h.encrypt_block_size = uint32_t(encrypt_block_size());
  h.max_record_size = uint32_t(maxRecord);
  h.record_header_size = sizeof(fve_eow_convlog_record_header_t);
  h.record_count = 2;
  h.encrypted_off = regions_[k].offset;
  put(out, 0, h);
  bytes record;
  build_convlog_record(k, conversion_journal(), record);
  // With 512-byte sectors and 4096-byte records, the two copies go to offsets 512 and 4608 and the
  // repeated log header to 8704. convlog_size() must leave room for that last header.
  for (int i = 0; i < 2; ++i) std::memcpy(out.data() + sector + i * maxRecord, record.data(), maxRecord);
  put(out, sector + 2 * maxRecord, h);
  return true;
}

bool builder_eow_information::build_convlog_record(uint64_t k, const conversion_journal& journal, bytes& out) const {
  if (k >= regions_.size()) return false;
  const uint64_t sector = sector_size(), maxRecord = max_record_size();
  // A record is a header sector, the payload and a closing sector that repeats the header. For
  // 4096 and 512 the payload is 3072 bytes starting at 512. The subtraction is unsigned, so the
  // record must be larger than two sectors.
  const uint64_t payload = maxRecord - 2 * sector;
  out.assign(maxRecord, 0);
  if (journal.active) {
    const size_t table = journal.fingerprints.size() * 8;
    // The fingerprint table grows from the start of the payload at 8 bytes each, while the journal
    // header sits flush with its end; this refuses a table that would run into the header.
    if (table + sizeof(eow_block_journal_t) > payload) return false;
    uint8_t* p = out.data() + sector;
    std::memcpy(p, journal.fingerprints.data(), table);
    eow_block_journal_t j{};
    std::memcpy(j.signature, "EOWBLKJR", 8);
    j.header_size = sizeof j;
    j.version = 1;
    j.sector_size = journal.sector;
    j.block_offset = journal.offset;
    j.block_size = journal.size;
    j.count = uint32_t(journal.fingerprints.size());
    j.region_index = uint32_t(k);
    j.table_crc32 = utils::crc32(p, table);
    // Covers only the struct bytes in front of this field, so the fields there must be final
    // before it is computed.
    j.header_crc32 = utils::crc32(reinterpret_cast<const uint8_t*>(&j), offsetof(eow_block_journal_t, header_crc32));
    std::memcpy(p + payload - sizeof j, &j, sizeof j);
  }
  fve_eow_convlog_record_header_t r{};
  r.header_size = sizeof r;
  r.one = 1;
  r.record_size = uint32_t(payload);
  // Taken after the journal has been written, because it covers the whole payload, zeros included.
  r.record_crc32 = utils::crc32(out.data() + sector, payload);
  put(out, 0, r);
  // Reads the first 28 bytes back from `out`, which is why the header is stored once beforehand
  // with record_crc32 already set.
  r.header_crc32 = utils::crc32(out.data(), 28);
  put(out, 0, r);
  put(out, sector + payload, r);
  return true;
}

}  // namespace bitlocker::builder
