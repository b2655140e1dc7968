#include "FuncLayer/LibBitLocker/conversion/ConversionPass.h"

#include <algorithm>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace bitlocker {

namespace {
// Sector work of a step is shared out in pieces of this size.
constexpr uint64_t kPiece = 256u << 10;
}  // namespace

ConversionPass::ConversionPass(BitLockerManager& engine, unsigned threads)
    : engine_(engine), recorder_(engine), workers_(threads) {}

ConversionPass::End ConversionPass::fail(BitLockerError error) {
  error_ = error;
  return End::Failed;
}

bool ConversionPass::setup() {
  auto& m = engine_.metadata();
  const auto cipher = engine_.Cipher();
  sector_ = engine_.SectorSize();
  if (!cipher || !cipher->usable()) {
    error_ = cipher ? BitLockerError::UnsupportedMethod : BitLockerError::NotUnlocked;
    return false;
  }
  error_ = BitLockerError::NotConvertible;
  if (sector_ == 0 || m.eow_region_count() != 0 || m.encrypted_volume_size() % sector_ != 0) return false;
  if (m.encrypted_volume_size() > engine_.PhysicalVolumeSize() || !recorder_.prepare()) return false;
  stepBytes_ = std::min<uint64_t>(recorder_.journal_capacity() * sector_, engine_.ConversionStepLimit()) / sector_ * sector_;
  if (stepBytes_ == 0) return false;
  buffer_.resize(stepBytes_);
  error_ = BitLockerError::None;
  return true;
}

bool ConversionPass::skipped(uint64_t o) const {
  return o < sector_ || engine_.metadata().contains_metadata(o, sector_);
}

bool ConversionPass::runStep(Step step, bool encrypt, uint64_t watermark) {
  auto& m = engine_.metadata();
  const uint64_t bytes = step.end - step.begin, n = bytes / sector_;
  uint8_t* data = buffer_.data();
  engine_.ReadRawData(data, bytes, step.begin);

  conversion_journal journal;
  journal.active = true;
  journal.direction = encrypt ? conversion_journal::kEncrypting : conversion_journal::kDecrypting;
  journal.offset = step.begin;
  journal.size = bytes;
  journal.sector = uint32_t(sector_);
  journal.fingerprints.assign(n, 0);
  std::vector<uint8_t> skip(n, 0);
  const uint64_t perPiece = std::max<uint64_t>(1, kPiece / sector_);
  const size_t pieces = size_t((n + perPiece - 1) / perPiece);
  const bool converted = workers_.run(pieces, [&](size_t p) {
    for (uint64_t i = p * perPiece; i < std::min(n, (p + 1) * perPiece); ++i) {
      const uint64_t o = step.begin + i * sector_;
      uint8_t* s = data + i * sector_;
      if (skipped(o)) {
        skip[i] = 1;
        continue;
      }
      // The fingerprint is always that of the sector's encrypted form. The
      // engine's sector operations fail for a sector the cipher refuses.
      const bool stored = m.stored_encrypted(o, s);
      if (encrypt) {
        if (!stored && !engine_.AesEncryptSectors(s, 1, o)) return false;
        journal.fingerprints[i] = sector_fingerprint(s, sector_);
      } else if (stored) {
        journal.fingerprints[i] = sector_fingerprint(s, sector_);
        if (!engine_.AesDecryptSectors(s, 1, o)) return false;
      } else {
        journal.fingerprints[i] = ~sector_fingerprint(s, sector_);
      }
    }
    return true;
  });
  if (!converted) return false;

  recorder_.record(watermark, MetadataRecorder::kRunning,
                   encrypt ? MetadataRecorder::kEncrypted : MetadataRecorder::kDecrypted, &journal);
  clean_ = false;
  for (uint64_t i = 0; i < n;) {
    if (skip[i]) {
      ++i;
      continue;
    }
    uint64_t j = i;
    while (j < n && !skip[j]) ++j;
    engine_.WriteRawData(data + i * sector_, (j - i) * sector_, step.begin + i * sector_);
    i = j;
  }
  engine_.FlushVolume();
  clean_ = true;
  return true;
}

void ConversionPass::recordPause(uint64_t watermark, bool encrypting) {
  // Only a volume whose last step reached the device may lose its journal.
  if (!clean_) return;
  try {
    recorder_.record(watermark, MetadataRecorder::kPaused,
                     encrypting ? MetadataRecorder::kEncrypted : MetadataRecorder::kDecrypted, nullptr);
  } catch (const volume::VolumeManagerException&) {
    // The volume stays as the last record describes it.
  }
}

ConversionPass::End ConversionPass::decrypt(Callback callback, void* context) {
  if (!setup()) return End::Failed;
  auto& m = engine_.metadata();
  uint64_t e = m.encrypted_volume_size();
  const uint64_t total = e;
  clean_ = !m.journal().active;
  try {
    if (m.journal().active) {
      // A killed pass left a step half done: finish it in this direction.
      const Step open{m.journal().offset, m.journal().offset + m.journal().size};
      if (!runStep(open, false, e)) return fail(BitLockerError::UnsupportedMethod);
      if (open.end == e) e = open.begin;
    }
    while (e > sector_) {
      const Step step{e - std::min(stepBytes_, e - sector_), e};
      if (!runStep(step, false, e)) {
        recordPause(e, false);
        return fail(BitLockerError::UnsupportedMethod);
      }
      e = step.begin;
      // The BitLocker boot sector below the last step is no work of its own.
      const uint64_t done = e <= sector_ ? total : total - e;
      if (callback && !callback(done, total, context)) {
        recordPause(e, false);
        return End::Stopped;
      }
    }
    recorder_.record(0, MetadataRecorder::kDecrypted, MetadataRecorder::kDecrypted, nullptr);
  } catch (const volume::ReaderException&) {
    recordPause(e, false);
    throw;
  }
  return End::Finished;
}

ConversionPass::End ConversionPass::encrypt(Callback callback, void* context) {
  if (!setup()) return End::Failed;
  auto& m = engine_.metadata();
  const uint64_t end = engine_.PhysicalVolumeSize() / sector_ * sector_;
  uint64_t e = m.encrypted_volume_size();
  const uint64_t start = e;
  clean_ = !m.journal().active;
  try {
    if (m.journal().active) {
      const Step open{m.journal().offset, m.journal().offset + m.journal().size};
      if (!runStep(open, true, e)) return fail(BitLockerError::UnsupportedMethod);
      if (open.begin == e) e = open.end;
    }
    while (e < end) {
      const Step step{e, e + std::min(stepBytes_, end - e)};
      if (!runStep(step, true, e)) {
        recordPause(e, true);
        return fail(BitLockerError::UnsupportedMethod);
      }
      e = step.end;
      if (callback && e < end && !callback(e - start, end - start, context)) {
        recordPause(e, true);
        return End::Stopped;
      }
    }
    recorder_.record(end, MetadataRecorder::kEncrypted, MetadataRecorder::kEncrypted, nullptr);
    if (callback) callback(end - start, end - start, context);
  } catch (const volume::ReaderException&) {
    recordPause(e, true);
    throw;
  }
  return End::Finished;
}

}  // namespace bitlocker
