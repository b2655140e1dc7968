#include "FuncLayer/LibBitLocker/BitLockerManager.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "FuncLayer/LibBitLocker/conversion/ConversionPass.h"
#include "FuncLayer/LibBitLocker/conversion/FinishConversion.h"
#include "FuncLayer/LibBitLocker/conversion/MetadataRecorder.h"
#include "FuncLayer/LibBitLocker/conversion/RegionPass.h"
#include "FuncLayer/LibBitLocker/crypto/PassphraseKeys.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/parser/parse_bek.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"
#include "Platform/RegularFile.h"
#include "Platform/SecretText.h"

namespace bitlocker {

using namespace metadata;

namespace {
constexpr uint16_t kNewVolumeMethod = AES_CBC_128;
// The longest single structure read while parsing: a conversion log of the
// largest encrypt block.
constexpr uint64_t kMaxStructureRead = 64ull << 20;

bool kindSelected(protector_type_t kind, const protector& p) {
  switch (kind) {
    case PROTECTOR_ALL:
      return !std::holds_alternative<none_protector_t>(p);
    case PROTECTOR_EXTERNAL_KEY:
      return std::holds_alternative<external_key_protector_t>(p);
    case PROTECTOR_RECOVERY_PASSWORD:
      return std::holds_alternative<recovery_passphrase_protector_t>(p);
    case PROTECTOR_PASSWORD:
      return std::holds_alternative<passphrase_protector_t>(p);
  }
  return false;
}

uint8_t kindOf(const protector& p) {
  if (std::holds_alternative<external_key_protector_t>(p)) return PROTECTOR_EXTERNAL_KEY;
  if (std::holds_alternative<recovery_passphrase_protector_t>(p)) return PROTECTOR_RECOVERY_PASSWORD;
  return PROTECTOR_PASSWORD;
}
}  // namespace

BitLockerManager::BitLockerManager() : metadata_(std::make_unique<builder::builder_metadata>(kNewVolumeMethod)) {}

BitLockerManager::~BitLockerManager() = default;

BitLockerManager* GetBitLockerMgr() { return new BitLockerManager(); }

void DestroyBitLockerMgr(BitLockerManager* engine) { delete engine; }

void BitLockerManager::SetVolume(int descriptor, uint64_t offset) { SetVolume(descriptor, offset, 0); }

void BitLockerManager::SetVolume(int descriptor, uint64_t offset, uint64_t length) {
  auto manager = std::make_unique<volume::Manager>(descriptor, offset, length);
  volume_ = std::move(manager);
  if (volume_->FsReader()) metadata_->volume_ctrl() = volume_->FsReader()->volume_ctrl();
}

void BitLockerManager::FlushVolume() const {
  if (!volume_) throw volume::WriterException("Failed to flush data");
  volume_->Flush();
}

bool BitLockerManager::ReadRawData(void* buffer, size_t count, uint64_t offset) const {
  if (!volume_) throw volume::ReaderException("Failed to read data");
  return volume_->RawReader()->read(buffer, count, offset);
}

bool BitLockerManager::WriteRawData(const void* buffer, size_t count, uint64_t offset) const {
  if (!volume_) throw volume::WriterException("Failed to write data");
  return volume_->RawWriter()->write(buffer, count, offset);
}

uint64_t BitLockerManager::SectorSize() const {
  const uint64_t size = metadata_->sector_size();
  return size == 512 || size == 4096 ? size : 0;
}

uint64_t BitLockerManager::VolumeSize() const { return metadata_->encrypted_volume_size(); }

uint64_t BitLockerManager::PhysicalVolumeSize() const { return volume_ ? volume_->VolumeSize() : 0; }

bool BitLockerManager::onVolume(uint64_t offset, uint64_t size) const {
  const uint64_t volume = PhysicalVolumeSize();
  return offset <= volume && size <= volume - offset;
}

int BitLockerManager::GetBitLockerStatus() {
  if (status_ != kStatusUnknown) return status_;
  fve_boot_sector bs{};
  try {
    ReadRawData(&bs, sizeof bs, 0);
  } catch (const volume::VolumeManagerException&) {
    std::memset(&bs, 0, sizeof bs);
  }
  if (std::memcmp(bs.fs_name, kFveSignature, 8) != 0) {
    status_ = kStatusPlain;
  } else {
    status_ = bs.eow_information_offset[0] != 0 ? kStatusPausedEncrypting : kStatusBitLocker;
  }
  return status_;
}

bool BitLockerManager::ParserBitLocker() {
  error_ = BitLockerError::None;
  try {
    if (!ParseDbr()) {
      error_ = BitLockerError::NotBitLocker;
      return false;
    }
    if (!ParseInformation()) return false;  // error_ set there
    if (!ParseEowInformation()) {
      error_ = eow_blank_ ? BitLockerError::EowInformationMissing : BitLockerError::DamagedEowInformation;
      return false;
    }
  } catch (const volume::VolumeManagerException&) {
    error_ = BitLockerError::ReadFailed;
    return false;
  }
  rebuildCipher();
  if (!cipher_ || !cipher_->usable()) {
    error_ = BitLockerError::UnsupportedMethod;
    return false;
  }
  return true;
}

bool BitLockerManager::ParseDbr() {
  std::vector<uint8_t> sector(sizeof(fve_boot_sector), 0);
  ReadRawData(sector.data(), sector.size(), 0);
  return metadata_->parse_dbr(sector.data(), sector.size());
}

bool BitLockerManager::ParseInformation() {
  bool parsed = false;
  bool needsKey = false, badSectors = false;
  const auto offsets = metadata_->information_offset();
  for (int copy = 0; copy < 3 && !parsed; ++copy) {
    if (!onVolume(offsets[copy], information_block_size())) continue;
    std::vector<uint8_t> block(information_block_size(), 0);
    ReadRawData(block.data(), block.size(), offsets[copy]);
    parsed = metadata_->parse_information(block.data(), block.size());
    needsKey |= metadata_->last_status() == parse_status::needs_key;
    badSectors |= metadata_->last_status() == parse_status::unsupported_sector_size;
  }
  if (metadata_->eow_information_offset()[1] == 0) metadata_->process_of_paused() = false;
  if (metadata_->process_of_paused()) {
    status_ = metadata_->process_of_decrypt() ? kStatusPausedDecrypting : kStatusPausedEncrypting;
  }
  if (!parsed) {
    error_ = badSectors ? BitLockerError::UnsupportedSectorSize
             : needsKey ? BitLockerError::KeyNotAccepted
                        : BitLockerError::DamagedMetadata;
  }
  return parsed;
}

bool BitLockerManager::ParseEowInformation() {
  auto& m = *metadata_;
  const auto eow = m.eow_information_offset();
  eow_blank_ = false;
  // The second offset says whether the volume has EOW information at all.
  if (eow[1] == 0) {
    m.clear_eow();
    return true;
  }
  status_ = m.process_of_decrypt() ? kStatusPausedDecrypting : kStatusPausedEncrypting;
  // Reads a structure of the volume, bounded by the volume and a size limit.
  auto readAt = [this](uint64_t offset, uint64_t size, std::vector<uint8_t>& out) {
    if (size == 0 || size > kMaxStructureRead || !onVolume(offset, size)) return false;
    out.assign(size, 0);
    return ReadRawData(out.data(), out.size(), offset);
  };
  std::vector<uint8_t> data;
  bool parsed = false;
  int blank = 0;
  for (int copy = 0; copy < 2 && !parsed; ++copy) {
    if (!readAt(eow[copy], m.eow_alloc_align(SectorSize()), data)) continue;
    parsed = m.parse_eow_information(parser::ByteView(data));
    blank += std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; });
  }
  if (!parsed) {
    // Nothing to go by: which blocks are encrypted is not known.
    eow_blank_ = blank == 2;
    return false;
  }
  for (uint64_t r = 0; r < m.eow_region_count(); ++r) {
    const uint64_t at = m.eowbitmap_offset()[r];
    uint64_t k = 0, z = 0;
    if (!readAt(at, m.eow_alloc_align(m.alloc_size()), data)) return false;
    const uint64_t headerSize = data.size();
    if (!m.parse_eow_bitmap_header(parser::ByteView(data), k, z)) return false;
    if (!readAt(at + headerSize, 2 * z, data) || !m.parse_eow_bitmap_record(parser::ByteView(data), k)) return false;
    if (!readAt(m.convlog_offset()[k], m.convlog_size(), data) || !m.parse_convlog(parser::ByteView(data), k)) {
      return false;
    }
  }
  return true;
}

bool BitLockerManager::CreateBitLockerFveControl() {
  if (!volume_ || !volume_->FsReader()) return false;
  auto& m = *metadata_;
  const uint64_t cluster = volume_->FsReader()->bytes_per_cluster();
  if (cluster == 0) return false;
  const auto info = m.information_offset();
  const size_t before = m.regions().size();
  try {
    parser::parser_eow_information::adjust_eow_bitmaps(VolumeSize(), cluster, m.vblock_size(), m.vblock_offset(), info,
                                                       m.regions());
  } catch (const std::overflow_error&) {
    return false;
  }
  return m.regions().size() - before == m.eow_region_count() && info[2] != 0 && m.vblock_offset() != 0;
}

bool BitLockerManager::LockVolume() {
  if (volume_ && volume_->FsReader()) volume_->FsReader()->refresh();
  processed_ = true;
  return true;
}

bool BitLockerManager::UnlockVolumeAndRefresh() {
  processed_ = false;
  return true;
}

bool BitLockerManager::GenerateKeys(const char* password) {
  const std::string valid = utils::passphrase_valid(password);
  if (valid.empty()) return false;
  metadata_->build_keys(valid);
  rebuildCipher();
  return !metadata_->fvek_key().empty();
}

uint64_t BitLockerManager::GetProtectorsCount(protector_type_t kind) const {
  const auto& registry = metadata_->get_protectors();
  return uint64_t(std::count_if(registry.begin(), registry.end(),
                                [kind](const auto& entry) { return kindSelected(kind, entry.second); }));
}

bool BitLockerManager::GetProtectors(protector_type_t kind, protector_t* records, size_t capacity) const {
  if (!records) return true;
  size_t n = 0;
  for (const auto& [id, p] : metadata_->get_protectors()) {
    if (n == capacity) break;
    if (!kindSelected(kind, p)) continue;
    protector_t& r = records[n++];
    std::memcpy(r.identifier, id.data(), std::min<size_t>(id.size(), 36));
    r.kind = kindOf(p);
    if (const auto* e = std::get_if<external_key_protector_t>(&p)) {
      std::memcpy(r.key, e->ccm_key.data(), 32);
    } else {
      const std::string& text = std::holds_alternative<recovery_passphrase_protector_t>(p)
                                    ? std::get<recovery_passphrase_protector_t>(p).key
                                    : std::get<passphrase_protector_t>(p).key;
      std::memcpy(r.key, text.data(), std::min(text.size(), sizeof r.key));
    }
  }
  return true;
}

bool BitLockerManager::SetProcessProtectorKey(protector_t record) {
  char text[sizeof record.key + 1];
  std::memcpy(text, record.key, sizeof record.key);
  text[sizeof record.key] = 0;
  for (auto& [id, p] : metadata_->get_protectors()) {
    if (record.kind == PROTECTOR_EXTERNAL_KEY) {
      if (auto* e = std::get_if<external_key_protector_t>(&p)) std::memcpy(e->ccm_key.data(), record.key, 32);
    } else if (record.kind == PROTECTOR_RECOVERY_PASSWORD) {
      if (auto* r = std::get_if<recovery_passphrase_protector_t>(&p)) r->key = utils::recovery_passphrase_valid(text);
    } else if (record.kind == PROTECTOR_PASSWORD) {
      if (auto* w = std::get_if<passphrase_protector_t>(&p)) w->key = utils::passphrase_valid(text);
    }
  }
  return true;
}

bool BitLockerManager::SetProcessProtectorKeyFromBEK(const char* path) {
  std::string file;
  if (!path || vc::RegularFile::read(path, parser::parse_bek::kMaxKeyFile, file) != vc::RegularFile::Read::ok) return false;
  const bool handed = SetProcessProtectorKeyFromBEKBytes(file);
  vc::wipe(file);
  return handed;
}

bool BitLockerManager::SetProcessProtectorKeyFromBEKBytes(const std::string& file) {
  if (file.size() > parser::parse_bek::kMaxKeyFile) return false;
  std::vector<uint8_t> bytes(file.begin(), file.end());
  std::array<uint8_t, 16> guid{};
  std::array<uint8_t, 32> key{};
  const bool parsed = parser::parse_bek::parse_entries(bytes, guid, key);
  vc::wipe(bytes.data(), bytes.size());
  if (parsed) metadata_->try_get_protector<external_key_protector_t>(utils::from_guid(guid.data())).ccm_key = key;
  vc::wipe(key.data(), key.size());
  return parsed;
}

bool BitLockerManager::GetAutoUnlockKey(uint8_t* buffer, uint64_t* length) const {
  const auto& key = metadata_->autounlock_key();
  if (!length || *length < 32 || !buffer || key.empty()) return false;
  std::memcpy(buffer, key.data(), key.size());
  *length = key.size();
  return true;
}

bool BitLockerManager::GetVolumeIdentifier(char* buffer, uint64_t* length) const {
  if (!length || *length < 37 || !buffer) return false;
  const std::string id = metadata_->volume_identifier();
  std::memcpy(buffer, id.data(), id.size());
  *length = id.size();
  return !id.empty();
}

bool BitLockerManager::GetFullVolumeEncryptionKey(uint8_t* buffer, uint64_t* length) const {
  if (!length || *length < 64 || !buffer) return false;
  const auto& fvek = metadata_->fvek_key();
  std::memcpy(buffer, fvek.data(), fvek.size());
  *length = fvek.size();
  return fvek.size() >= 16;
}

void BitLockerManager::PercentageEncrypted(uint64_t* done, uint64_t* total) const {
  if (!done || !total) return;
  *done = std::min(metadata_->encrypted_volume_size(), VolumeSize());
  *total = VolumeSize();
  if (metadata_->eow_region_count() != 0) {
    *done = metadata_->encrypted_block();
    *total = metadata_->total_block();
  }
}

void BitLockerManager::rebuildCipher() {
  const auto& fvek = metadata_->fvek_key();
  if (fvek.empty()) {
    cipher_.reset();
    return;
  }
  cipher_ = std::make_shared<const SectorCipher>(metadata_->algorithm(), fvek);
}

bool BitLockerManager::transform(void* data, unsigned long count, uint64_t offset, bool encrypt) const {
  const uint64_t sector = SectorSize();
  const auto cipher = cipher_;
  if (count == 0) return true;
  if (!data || sector == 0 || !cipher || !cipher->usable()) return false;
  auto* bytes = static_cast<uint8_t*>(data);
  const auto& m = *metadata_;
  for (unsigned long i = 0; i < count; ++i) {
    const uint64_t o = offset + i * sector;
    uint8_t* s = bytes + i * sector;
    if (m.contains_metadata(o, sector)) continue;
    if (!encrypt && !m.stored_encrypted(o, s)) continue;
    if (!(encrypt ? cipher->encrypt(s, sector, o) : cipher->decrypt(s, sector, o))) return false;
  }
  return true;
}

bool BitLockerManager::AesEncryptSectors(void* data, unsigned long count, uint64_t offset) const {
  return transform(data, count, offset, true);
}

bool BitLockerManager::AesDecryptSectors(void* data, unsigned long count, uint64_t offset) const {
  return transform(data, count, offset, false);
}

uint64_t BitLockerManager::GetBackupBootOffset() const { return metadata_->vblock_offset(); }

bool BitLockerManager::BackupBootSectors(void* buffer, unsigned long* length) const {
  const uint64_t size = metadata_->vblock_size();
  const uint64_t sector = SectorSize();
  if (!length || *length < size || !buffer || sector == 0 || size == 0) return false;
  *length = size;
  try {
    ReadRawData(buffer, size, GetBackupBootOffset());
  } catch (const volume::VolumeManagerException&) {
    return false;
  }
  return AesDecryptSectors(buffer, size / sector, GetBackupBootOffset());
}

bool BitLockerManager::GetInformationOffset(uint64_t* offsets) const {
  if (!offsets) return false;
  const auto info = metadata_->information_offset();
  std::copy(info.begin(), info.end(), offsets);
  return info[2] != 0;
}

bool BitLockerManager::AdjustInformationOffset(const uint64_t* offsets, uint64_t vblock_offset) {
  if (metadata_->raw_entries().empty() || !offsets) return false;
  auto& ctrl = metadata_->metadata_ctrl();
  for (int i = 0; i < 3 && offsets[i] != 0; ++i) ctrl.information[i].offset = offsets[i];
  if (vblock_offset != 0) ctrl.vblock.offset = vblock_offset;
  return true;
}

bool BitLockerManager::CancelEncryption() {
  if (GetBitLockerStatus() != kStatusPausedEncrypting) return false;
  status_ = kStatusPausedDecrypting;
  return true;
}

bool BitLockerManager::beginConversion() {
  conversion_ = ConversionEnd::Failed;
  if (!processed_ || !volume_) {
    error_ = BitLockerError::NotHeld;
    return false;
  }
  error_ = BitLockerError::None;
  return true;
}

namespace {
// Runs a conversion step that may raise the volume's errors, noting them.
template <class F>
void guarded(F&& run, BitLockerError& error) {
  try {
    run();
  } catch (const volume::ReaderException&) {
    error = BitLockerError::ReadFailed;
    throw;
  } catch (const volume::VolumeManagerException&) {
    error = BitLockerError::WriteFailed;
    throw;
  }
}

BitLockerManager::ConversionEnd endOf(ConversionPass::End end) {
  switch (end) {
    case ConversionPass::End::Finished:
      return BitLockerManager::ConversionEnd::Finished;
    case ConversionPass::End::Stopped:
      return BitLockerManager::ConversionEnd::Stopped;
    default:
      return BitLockerManager::ConversionEnd::Failed;
  }
}
}  // namespace

namespace {
// The linear pass's progress after a region pass: counted on from the
// region pass's bytes, out of both passes' work.
struct Continued {
  BitLockerManager::ProgressCallback callback;
  void* context;
  uint64_t before;
  static bool report(unsigned long long current, unsigned long long total, void* self) {
    auto* c = static_cast<Continued*>(self);
    return c->callback(c->before + current, c->before + total, c->context);
  }
};
}  // namespace

void BitLockerManager::Decryption(ProgressCallback callback, void* context) {
  if (!beginConversion()) return;
  Continued continued{callback, context, 0};
  if (metadata_->eow_region_count() != 0) {
    // Regions first: what is left is a volume without them.
    RegionPass regions(*this);
    RegionPass::End first = RegionPass::End::Failed;
    guarded([&] { first = regions.run(callback, context); }, error_);
    error_ = regions.error();
    if (first != RegionPass::End::Finished) {
      conversion_ = first == RegionPass::End::Stopped ? ConversionEnd::Stopped : ConversionEnd::Failed;
      if (first == RegionPass::End::Stopped) status_ = kStatusPausedDecrypting;
      return;
    }
    continued.before = regions.blockBytes();
  }
  ConversionPass pass(*this);
  ConversionPass::End end = ConversionPass::End::Failed;
  guarded([&] { end = pass.decrypt(callback ? Continued::report : nullptr, &continued); }, error_);
  error_ = pass.error();
  conversion_ = endOf(end);
  if (end == ConversionPass::End::Finished) status_ = kStatusPlain;
  if (end == ConversionPass::End::Stopped) status_ = kStatusPausedDecrypting;
}

void BitLockerManager::Encryption(ProgressCallback callback, void* context) {
  if (!beginConversion()) return;
  ConversionPass pass(*this);
  ConversionPass::End end = ConversionPass::End::Failed;
  guarded([&] { end = pass.encrypt(callback, context); }, error_);
  error_ = pass.error();
  conversion_ = endOf(end);
  if (end == ConversionPass::End::Finished) status_ = kStatusBitLocker;
  if (end == ConversionPass::End::Stopped) status_ = kStatusPausedEncrypting;
}

void BitLockerManager::Convert2Normal() {
  if (!beginConversion()) return;
  guarded([&] { error_ = FinishConversion::toPlain(*this); }, error_);
  if (error_ != BitLockerError::None) return;
  conversion_ = ConversionEnd::Finished;
  status_ = kStatusPlain;
}

bool BitLockerManager::ResumeConvert2Normal() {
  bool done = false;
  guarded([&] { done = FinishConversion::resume(*this); }, error_);
  if (done) status_ = kStatusPlain;
  return done;
}

void BitLockerManager::writeBootSector() {
  const uint64_t sector = SectorSize();
  std::vector<uint8_t> first(sector), out(sector);
  ReadRawData(first.data(), first.size(), 0);
  out = first;
  metadata_->build_dbr_from_fsdbr(first.data(), out.data());
  WriteRawData(out.data(), out.size(), 0);
  FlushVolume();
}

void BitLockerManager::Convert2BitLocker() {
  if (!beginConversion()) return;
  MetadataRecorder recorder(*this);
  if (!recorder.prepare() || metadata_->eow_region_count() != 0) {
    error_ = BitLockerError::NotConvertible;
    return;
  }
  const uint64_t e = metadata_->encrypted_volume_size();
  uint16_t curr = e != 0 ? MetadataRecorder::kEncrypted : MetadataRecorder::kDecrypted, next = curr;
  if (status_ == kStatusPausedEncrypting || status_ == kStatusPausedDecrypting) {
    curr = MetadataRecorder::kPaused;
    next = status_ == kStatusPausedEncrypting ? MetadataRecorder::kEncrypted : MetadataRecorder::kDecrypted;
  }
  guarded(
      [&] {
        recorder.record(e, curr, next, nullptr);
        writeBootSector();
      },
      error_);
  conversion_ = ConversionEnd::Finished;
}

void BitLockerManager::Convert2BitLocker2() {
  const uint64_t sector = SectorSize();
  // Only a volume that is encrypted to its end may be described as such.
  if (sector == 0 || metadata_->encrypted_volume_size() != PhysicalVolumeSize() / sector * sector) {
    conversion_ = ConversionEnd::Failed;
    error_ = BitLockerError::NotConvertible;
    return;
  }
  status_ = kStatusBitLocker;
  Convert2BitLocker();
}

void BitLockerManager::Convert2BitLockerAndPause() {
  if (!beginConversion()) return;
  auto& m = *metadata_;
  const uint64_t sector = SectorSize(), vbSize = m.vblock_size(), vbOffset = m.vblock_offset();
  MetadataRecorder recorder(*this);
  if (sector == 0 || vbSize < sector || vbSize % sector != 0 || vbOffset < vbSize || !onVolume(vbOffset, vbSize) ||
      m.eow_region_count() != 0 || !recorder.prepare()) {
    error_ = BitLockerError::NotConvertible;
    return;
  }
  guarded(
      [&] {
        std::vector<uint8_t> boot(vbSize);
        ReadRawData(boot.data(), boot.size(), 0);
        if (std::memcmp(boot.data() + 3, kFveSignature, 8) == 0) {
          error_ = BitLockerError::NotConvertible;
          return;
        }
        WriteRawData(boot.data(), boot.size(), vbOffset);
        FlushVolume();
        recorder.record(0, MetadataRecorder::kPaused, MetadataRecorder::kEncrypted, nullptr);
        writeBootSector();
      },
      error_);
  if (error_ != BitLockerError::None) return;
  conversion_ = ConversionEnd::Finished;
  status_ = kStatusPausedEncrypting;
}

}  // namespace bitlocker
