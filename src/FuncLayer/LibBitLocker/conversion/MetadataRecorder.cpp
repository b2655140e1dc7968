#include "FuncLayer/LibBitLocker/conversion/MetadataRecorder.h"

#include <cstring>
#include <stdexcept>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace bitlocker {

using metadata::fve_checksum_record_t;
using metadata::fve_entry_t;
using metadata::fve_metadata_block_header_v2;

namespace {
// Where the checked content of a built block ends: used part, checksum
// record, hash entry.
size_t contentEnd(const std::vector<uint8_t>& block) {
  fve_metadata_block_header_v2 h;
  std::memcpy(&h, block.data(), sizeof h);
  const size_t used = size_t(h.big_end_used_size) * 16;
  fve_entry_t hash;
  std::memcpy(&hash, block.data() + used + sizeof(fve_checksum_record_t), sizeof hash);
  return used + sizeof(fve_checksum_record_t) + hash.size;
}
}  // namespace

MetadataRecorder::MetadataRecorder(BitLockerManager& engine) : engine_(engine) {}

bool MetadataRecorder::prepare() {
  auto& m = engine_.metadata();
  if (m.vmk_key().size() != 32 || m.fvek_key().empty()) return false;
  // Every copy must lie on the volume, clear of its boot sectors.
  for (uint64_t offset : m.information_offset()) {
    const uint64_t volume = engine_.PhysicalVolumeSize();
    if (offset < m.vblock_size() || offset > volume || information_block_size() > volume - offset) return false;
  }
  entries_ = m.raw_entries();
  if (entries_.empty() && !m.build_entries(entries_)) return false;
  std::vector<uint8_t> block(information_block_size(), 0);
  if (!m.build_information(m.encrypted_volume_size(), entries_, block)) return false;
  // Room between the content and the journal header at the block's end,
  // kept clear of the content by one 16-byte line.
  const size_t end = utils::alignup2(contentEnd(block), 16) + 16;
  room_ = end < block.size() ? block.size() - end : 0;
  // One mark byte per sector after the header.
  const size_t header = conversion_journal::record_size(0);
  capacity_ = room_ > header ? room_ - header : 0;
  return capacity_ != 0;
}

void MetadataRecorder::record(uint64_t encrypted_size, uint16_t curr_state, uint16_t next_state,
                              const conversion_journal* journal) {
  auto& m = engine_.metadata();
  const bool withJournal = journal && journal->active;
  builder::builder_information::header_fields fields{curr_state, next_state, 0};
  std::vector<uint8_t> tail;
  if (withJournal) {
    tail = journal->record(encrypted_size, &fields.convert_size);
    if (tail.size() > room_) throw std::length_error("journal too large");
  }
  std::vector<uint8_t> block(information_block_size(), 0);
  if (!m.build_information(encrypted_size, entries_, block, fields)) {
    throw volume::WriterException("Failed to build metadata");
  }
  if (!tail.empty()) std::memcpy(block.data() + block.size() - tail.size(), tail.data(), tail.size());
  for (uint64_t offset : m.information_offset()) engine_.WriteRawData(block.data(), block.size(), offset);
  engine_.FlushVolume();
  m.take_progress(encrypted_size, curr_state, next_state, withJournal ? *journal : conversion_journal{});
}

}  // namespace bitlocker
