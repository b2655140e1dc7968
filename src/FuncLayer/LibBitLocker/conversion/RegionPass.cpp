#include "FuncLayer/LibBitLocker/conversion/RegionPass.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/conversion/ConversionJournal.h"
#include "FuncLayer/LibBitLocker/conversion/MetadataRecorder.h"
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"

namespace bitlocker {

namespace {
// `o` lies in a copy of the EOW information, which the pass never rewrites.
bool eowInformation(const builder::builder_metadata& m, uint64_t o) {
  const uint64_t size = m.eow_alloc_align(m.sector_size());
  for (uint64_t at : m.eow_information_offset()) {
    if (at != 0 && o >= at && o - at < size) return true;
  }
  return false;
}
}  // namespace

RegionPass::RegionPass(BitLockerManager& engine) : engine_(engine) {}

bool RegionPass::setup() {
  auto& m = engine_.metadata();
  const auto cipher = engine_.Cipher();
  if (!cipher || !cipher->usable()) {
    error_ = cipher ? BitLockerError::UnsupportedMethod : BitLockerError::NotUnlocked;
    return false;
  }
  error_ = BitLockerError::NotConvertible;
  sector_ = engine_.SectorSize();
  const uint64_t block = m.encrypt_block_size(), e = m.encrypted_volume_size();
  const uint64_t vb = m.vblock_offset(), volume = engine_.PhysicalVolumeSize();
  if (sector_ == 0 || block % sector_ != 0 || e % sector_ != 0 || e > volume || vb < sector_ ||
      m.regions().size() != m.eow_region_count()) {
    return false;
  }
  // Without regions only the encrypted volume size decides. Once every
  // sector above the relocated boot sectors' first is in the clear, the
  // size that says the same of all sectors below is this one.
  linear_ = std::min(e, vb + sector_);

  blocks_.clear();
  blockBytes_ = 0;
  for (uint64_t k = 0; k < m.regions().size(); ++k) {
    const auto& r = m.regions()[k];
    for (uint64_t b = 0; b < r.eowbitmap.count; ++b) {
      const uint64_t offset = r.offset + b * block, size = std::min(block, r.size - b * block);
      // A bit says nothing of the sectors at or below the relocated boot
      // sectors' first: the encrypted volume size decides those.
      if (!r.eowbitmap.get(b) || offset + size <= vb + sector_) continue;
      if (size % sector_ != 0) return false;
      blocks_.push_back({k, b, offset, size});
      blockBytes_ += size;
    }
  }
  if (!blocks_.empty()) buffer_.resize(block);
  error_ = BitLockerError::None;
  return true;
}

bool RegionPass::decryptBlock(const Block& b) {
  auto& m = engine_.metadata();
  const uint64_t n = b.size / sector_;
  uint8_t* data = buffer_.data();
  engine_.ReadRawData(data, b.size, b.offset);

  conversion_journal journal;
  journal.active = true;
  // Fingerprints: the conversion log has room for them.
  journal.version = 1;
  journal.direction = conversion_journal::kDecrypting;
  journal.offset = b.offset;
  journal.size = b.size;
  journal.sector = uint32_t(sector_);
  journal.fingerprints.assign(n, 0);
  std::vector<uint8_t> skip(n, 0);
  const uint64_t vb = m.vblock_offset();
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t o = b.offset + i * sector_;
    uint8_t* s = data + i * sector_;
    if (m.contains_metadata(o, sector_)) {
      skip[i] = 1;
      continue;
    }
    // As ConversionPass does: the encrypted form's fingerprint, or its
    // complement for a sector in the clear; also for the sectors the block
    // leaves as they are, so the journal tells their state unchanged.
    const bool stored = m.stored_encrypted(o, s);
    journal.fingerprints[i] = stored ? sector_fingerprint(s, sector_) : ~sector_fingerprint(s, sector_);
    if (o <= vb || eowInformation(m, o)) {
      skip[i] = 1;
    } else if (stored && !engine_.AesDecryptSectors(s, 1, o)) {
      return false;
    }
  }

  // Both bitmap records go back in the size they were read in, after the
  // header block.
  const auto& area = m.metadata_ctrl().eow.bitmap[b.region];
  const uint64_t header = m.eow_alloc_align(m.alloc_size());
  if (area.size <= header || (area.size - header) % 2 != 0) return false;
  std::vector<uint8_t> record;
  if (!m.build_convlog_record(b.region, journal, record)) return false;
  engine_.WriteRawData(record.data(), record.size(), m.convlog_offset()[b.region] + sector_);
  engine_.FlushVolume();
  m.set_block_journal(b.region, journal);

  for (uint64_t i = 0; i < n;) {
    if (skip[i]) {
      ++i;
      continue;
    }
    uint64_t j = i;
    while (j < n && !skip[j]) ++j;
    engine_.WriteRawData(data + i * sector_, (j - i) * sector_, b.offset + i * sector_);
    i = j;
  }
  engine_.FlushVolume();

  m.regions()[b.region].eowbitmap.clear(b.index);
  std::vector<uint8_t> records;
  if (!m.build_eow_bitmap_records(b.region, (area.size - header) / 2, records)) return false;
  engine_.WriteRawData(records.data(), records.size(), area.offset + header);
  engine_.FlushVolume();
  return true;
}

void RegionPass::toLinear() {
  auto& m = engine_.metadata();
  // The metadata first: while the boot sector still names the EOW
  // information, the conversion logs give the encrypted volume size.
  if (!m.set_conversion_flags(false, false)) {
    error_ = BitLockerError::NotConvertible;
    return;
  }
  MetadataRecorder recorder(engine_);
  if (!recorder.prepare()) {
    error_ = BitLockerError::NotConvertible;
    return;
  }
  recorder.record(linear_, MetadataRecorder::kPaused, MetadataRecorder::kDecrypted, nullptr);

  // Without the offsets the boot sector carries the identifier of a volume
  // without EOW information.
  std::vector<uint8_t> boot(sector_);
  engine_.ReadRawData(boot.data(), boot.size(), 0);
  const auto eow = m.eow_information_offset();
  std::memset(boot.data() + offsetof(metadata::fve_boot_sector, eow_information_offset), 0, 16);
  std::memcpy(boot.data() + offsetof(metadata::fve_boot_sector, volume_guid), metadata::FVE_IDENTIFIER, 16);
  engine_.WriteRawData(boot.data(), boot.size(), 0);
  engine_.FlushVolume();
  m.metadata_ctrl().eow.information = {};
  m.clear_eow();

  const std::vector<uint8_t> zeros(sector_, 0);
  for (uint64_t offset : eow) {
    if (offset >= sector_ && offset <= engine_.PhysicalVolumeSize() - sector_) {
      engine_.WriteRawData(zeros.data(), zeros.size(), offset);
    }
  }
  engine_.FlushVolume();
}

RegionPass::End RegionPass::run(Callback callback, void* context) {
  if (!setup()) return End::Failed;
  const uint64_t total = blockBytes_ + linear_;
  uint64_t done = 0;
  for (const Block& b : blocks_) {
    if (!decryptBlock(b)) {
      if (error_ == BitLockerError::None) error_ = BitLockerError::UnsupportedMethod;
      return End::Failed;
    }
    done += b.size;
    if (callback && !callback(done, total, context)) return End::Stopped;
  }
  toLinear();
  return error_ == BitLockerError::None ? End::Finished : End::Failed;
}

}  // namespace bitlocker
