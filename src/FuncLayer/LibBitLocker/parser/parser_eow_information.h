// parser_eow_information: the EOW (encrypt-on-write) state of a volume whose
// conversion runs region by region — the regions with their block bitmaps,
// the positions of their bitmap areas and conversion logs — and the queries
// the sector ciphers and conversion passes ask of it: does a byte lie in a
// metadata area, is a sector stored encrypted, is every region converted.
//
// Every stored size, offset, index and count is checked against the bytes
// read and the volume before it is used. One thread at a time; the queries
// are const and may be asked from several threads once parsing is over.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FuncLayer/LibBitLocker/metadata/Bitmap.h"
#include "FuncLayer/LibBitLocker/parser/ByteView.h"
#include "FuncLayer/LibBitLocker/parser/parser_information.h"

namespace bitlocker {

constexpr uint64_t cpu_core() { return 8; }
// The default encrypt block: 8 MiB.
constexpr uint64_t encrypt_block_size() { return cpu_core() << 20; }
// Limits of what a volume may store: an encrypt block is at most 1 GiB, a
// bitmap record at most 16 MiB.
inline constexpr uint64_t kMaxEncryptBlock = 1ull << 30;
inline constexpr uint64_t kMaxBitmapRecord = 16ull << 20;

namespace parser {

class parser_eow_information : public parser_information {
 public:
  virtual uint64_t alloc_size() const { return volume_ctrl_.alloc_size; }
  virtual uint64_t eow_alloc_align(uint64_t x) const;
  virtual uint64_t encrypt_block_size() const { return encrypt_block_size_; }
  // encrypt block / (sector / 16) + 2 x sector.
  virtual uint64_t max_record_size() const;
  // 2 x max_record_size + 2 x sector.
  virtual uint64_t convlog_size() const;
  virtual std::vector<uint64_t> eowbitmap_offset() const;
  virtual std::vector<uint64_t> convlog_offset() const;

  bool parse_eow_information(ByteView data);
  // Creates the region the header names; returns its index and record size.
  bool parse_eow_bitmap_header(ByteView data, uint64_t& region_index, uint64_t& record_size);
  // Both records: their bitmaps ANDed (a paused decryption) or ORed.
  // A record that fails its checks (a write torn by a power cut) is passed
  // over while the other one holds.
  bool parse_eow_bitmap_record(ByteView data, uint64_t region_index);
  // Takes the encrypted volume size and any block journal of record 0; a
  // record that fails its checks only means there is no journal.
  bool parse_convlog(ByteView data, uint64_t region_index);

  std::vector<metadata::eow_bitmap_record_t>& regions() { return regions_; }
  const std::vector<metadata::eow_bitmap_record_t>& regions() const { return regions_; }
  uint64_t eow_region_count() const { return metadata_ctrl_.eow.count; }

  // The first region holding byte `o`; nullptr when none does.
  const metadata::eow_bitmap_record_t* get_eow_region_from_offset(uint64_t o) const;
  metadata::eow_bitmap_record_t* get_eow_region_from_offset(uint64_t o);
  // `o` lies in a metadata block, a conversion log or a bitmap area.
  bool contains_metadata(uint64_t o, size_t length) const;
  // The sector at `o` is stored encrypted: its region's bit above the
  // relocated boot sectors when there are regions, else below the encrypted
  // volume size.
  bool encrypted_from_offset(uint64_t o) const;
  // The sector at `o` holding `sector` (SectorSize bytes as read) is stored
  // encrypted: by the journal of a running conversion where it covers `o`,
  // else as encrypted_from_offset says.
  bool stored_encrypted(uint64_t o, const uint8_t* sector) const {
    if (journal_.covers(o)) return journal_.encrypted(o, sector);
    for (const auto& j : block_journals_) {
      if (j.covers(o)) return j.encrypted(o, sector);
    }
    return encrypted_from_offset(o);
  }
  // The journal a turn-off left in region k's conversion log for the block
  // it was rewriting (inactive when none); the reader goes by its
  // fingerprints within that block.
  const conversion_journal& block_journal(uint64_t k) const { return block_journals_.at(k); }
  void set_block_journal(uint64_t k, conversion_journal journal) {
    if (block_journals_.size() < regions_.size()) block_journals_.resize(regions_.size());
    block_journals_.at(k) = std::move(journal);
  }
  // Forgets every region: a volume without EOW information.
  void clear_eow();
  // Every region encrypted (decrypted); `skip` passes over the region of the
  // relocated boot sectors.
  bool full_encrypted(bool skip) const;
  bool full_decrypted(bool skip) const;
  uint64_t encrypted_block() const;
  uint64_t total_block() const;

  // Appends the regions of a new conversion of a volume of `volume_size`
  // bytes with `cluster` bytes per cluster, the relocated boot sectors
  // (`vblock_size` at `vblock_offset`) and the three metadata blocks.
  // Raises std::overflow_error "Overflow detection in end-of-range
  // calculations" when a range would end past 2^64.
  static void adjust_eow_bitmaps(uint64_t volume_size, uint64_t cluster, uint64_t vblock_size,
                                 uint64_t vblock_offset, const std::array<uint64_t, 3>& info,
                                 std::vector<metadata::eow_bitmap_record_t>& regions);

 protected:
  bool region_inside_volume(uint64_t offset, uint64_t size) const;

  uint64_t encrypt_block_size_ = bitlocker::encrypt_block_size();
  std::vector<metadata::eow_bitmap_record_t> regions_;
  std::vector<conversion_journal> block_journals_;
};

// parser_metadata closes the reading side of the chain.
class parser_metadata : public parser_eow_information {};

}  // namespace parser
}  // namespace bitlocker
