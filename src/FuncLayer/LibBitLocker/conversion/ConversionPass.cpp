/*
 * Moves the boundary between the encrypted and the plain part of a volume, one journaled step
 * after another. walk() drives both directions: setup() fixes the sector size and step length,
 * stepAt() picks a range, prepare() converts it in memory, record() puts its journal on disk and
 * write() overwrites the sectors. Two buffers take turns, so the next range can be prepared while
 * the current one is written. clean_ ties record(), write() and recordPause() together: while it
 * is false, the sectors on disk may still need the journal.
 */
#include "FuncLayer/LibBitLocker/conversion/ConversionPass.h"

#include <algorithm>
#include <future>
#include <utility>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/crypto/SectorCipher.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace bitlocker {

namespace {
// Sector work of a step is shared out in pieces of this size.
constexpr uint64_t kPiece = 256u << 10;
// The bytes a mark looks at.
constexpr size_t kMarked = 16;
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
  // Set ahead of the checks, so that each refusal below carries it; it is cleared once they have
  // all passed.
  error_ = BitLockerError::NotConvertible;
  if (sector_ == 0 || m.eow_region_count() != 0 || m.encrypted_volume_size() % sector_ != 0) return false;
  // prepare() works out the room for a journal, so it must run before the capacity is asked for.
  if (m.encrypted_volume_size() > engine_.PhysicalVolumeSize() || !recorder_.prepare()) return false;
  end_ = engine_.PhysicalVolumeSize() / sector_ * sector_;
  // Rounded down to whole sectors: a limit of 1,000,000 bytes with 512-byte sectors gives 1953
  // sectors, or 999,936 bytes. A limit below one sector gives 0 and is refused.
  stepBytes_ = std::min<uint64_t>(recorder_.journal_capacity() * sector_, engine_.ConversionStepLimit()) / sector_ * sector_;
  if (stepBytes_ == 0) return false;
  error_ = BitLockerError::None;
  return true;
}

bool ConversionPass::skipped(uint64_t o) const {
  return o < sector_ || engine_.metadata().contains_metadata(o, sector_);
}

std::optional<ConversionPass::Step> ConversionPass::stepAt(uint64_t e, bool encrypt) const {
  if (encrypt) {
    if (e >= end_) return std::nullopt;
    return Step{e, e + std::min(stepBytes_, end_ - e)};
  }
  // The BitLocker boot sector below the last step is no work of its own.
  if (e <= sector_) return std::nullopt;
  // With 512-byte sectors, 4096-byte steps and e = 6144, the steps are [2048, 6144) and then a
  // shortened [512, 2048); at e = 512 there is none left.
  return Step{e - std::min(stepBytes_, e - sector_), e};
}

void ConversionPass::prepare(Prepared& p, Step step, bool encrypt) {
  auto& m = engine_.metadata();
  const uint64_t bytes = step.end - step.begin, n = bytes / sector_;
  p.step = step;
  // Buffers are reused, so the result of an earlier step must not survive if the read below
  // throws.
  p.converted = false;
  p.data.resize(bytes);
  uint8_t* data = p.data.data();
  engine_.ReadRawData(data, bytes, step.begin);

  conversion_journal& journal = p.journal;
  journal = conversion_journal{};
  journal.active = true;
  journal.direction = encrypt ? conversion_journal::kEncrypting : conversion_journal::kDecrypting;
  journal.offset = step.begin;
  journal.size = bytes;
  journal.sector = uint32_t(sector_);
  journal.marks.assign(n, 0);
  p.skip.assign(n, 0);
  const uint64_t perPiece = std::max<uint64_t>(1, kPiece / sector_);
  // Rounded up to take in a short last piece: 1200 sectors of 512 bytes at 512 per piece make 3
  // pieces, the last with 176 sectors.
  const size_t pieces = size_t((n + perPiece - 1) / perPiece);
  p.converted = workers_.run(pieces, [&](size_t piece) {
    for (uint64_t i = piece * perPiece; i < std::min(n, (piece + 1) * perPiece); ++i) {
      const uint64_t o = step.begin + i * sector_;
      uint8_t* s = data + i * sector_;
      if (skipped(o)) {
        p.skip[i] = 1;
        continue;
      }
      // The engine's sector operations fail for a sector the cipher refuses;
      // a sector whose two forms cannot be told apart is refused as well.
      const bool stored = m.stored_encrypted(o, s);
      uint8_t before[kMarked];
      // The cipher works in place, so the old form's first bytes are kept for the comparison.
      // mark() wants the encrypted form first, which is why its arguments swap places between the
      // two directions.
      std::copy_n(s, kMarked, before);
      uint8_t& mark = journal.marks[i];
      if (encrypt) {
        if (stored) {
          mark = conversion_journal::mark_encrypted(s);
        } else if (!engine_.AesEncryptSectors(s, 1, o) || !conversion_journal::mark(s, before, kMarked, mark)) {
          return false;
        }
      } else if (stored) {
        if (!engine_.AesDecryptSectors(s, 1, o) || !conversion_journal::mark(before, s, kMarked, mark)) return false;
      } else {
        mark = conversion_journal::mark_plain(s);
      }
    }
    return true;
  });
}

void ConversionPass::record(const Prepared& p, bool encrypt, uint64_t watermark) {
  recorder_.record(watermark, MetadataRecorder::kRunning,
                   encrypt ? MetadataRecorder::kEncrypted : MetadataRecorder::kDecrypted, &p.journal);
  // From here until write() has flushed, a sector may be on disk in either form, so recordPause()
  // must not drop the journal.
  clean_ = false;
}

void ConversionPass::write(const Prepared& p) {
  const uint64_t n = p.skip.size();
  for (uint64_t i = 0; i < n;) {
    if (p.skip[i]) {
      ++i;
      continue;
    }
    // Joins neighbouring sectors into one write and breaks it at each skipped one: skip flags 0,
    // 0, 1, 0 give a write of two sectors and one of a single sector.
    uint64_t j = i;
    while (j < n && !p.skip[j]) ++j;
    engine_.WriteRawData(p.data.data() + i * sector_, (j - i) * sector_, p.step.begin + i * sector_);
    i = j;
  }
  engine_.FlushVolume();
  clean_ = true;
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

ConversionPass::End ConversionPass::walk(bool encrypt, Callback callback, void* context) {
  if (!setup()) return End::Failed;
  auto& m = engine_.metadata();
  uint64_t e = m.encrypted_volume_size();
  const uint64_t start = e;
  // With a journal still open, a failure before its step is rewritten must leave that journal on
  // disk.
  clean_ = !m.journal().active;
  Prepared* current = &buffers_[0];
  Prepared* ahead = &buffers_[1];
  try {
    if (m.journal().active) {
      // A killed pass left a step half done: finish it in this direction.
      // A step of the other direction lies on the other side of E; its
      // record moves E across it, as a journal of this direction needs.
      const Step open{m.journal().offset, m.journal().offset + m.journal().size};
      prepare(*current, open, encrypt);
      if (!current->converted) return fail(BitLockerError::UnsupportedMethod);
      // The recorded boundary must fit the new journal's direction or parse() refuses it. If a
      // decrypting pass left [8192, 12288) with E = 12288, encrypting records E = 8192 and carries
      // on from 12288 after the write.
      record(*current, encrypt, encrypt ? open.begin : open.end);
      write(*current);
      e = encrypt ? open.end : open.begin;
    }
    std::optional<Step> step = stepAt(e, encrypt);
    if (step) prepare(*current, *step, encrypt);
    while (step) {
      if (!current->converted) {
        recordPause(e, encrypt);
        return fail(BitLockerError::UnsupportedMethod);
      }
      record(*current, encrypt, e);
      const std::optional<Step> following = stepAt(encrypt ? step->end : step->begin, encrypt);
      // Waits for the helper however this scope ends.
      std::future<void> next;
      if (following) {
        next = std::async(std::launch::async, [this, ahead, s = *following, encrypt] { prepare(*ahead, s, encrypt); });
      }
      write(*current);
      e = encrypt ? step->end : step->begin;
      if (callback) {
        // When encrypting, the last step is not reported here but after the closing record. When
        // decrypting, the untouched boot sector counts as done at the end: from 6144 down to 512
        // the callback gets 6144, not 5632.
        const bool goOn = encrypt ? e >= end_ || callback(e - start, end_ - start, context)
                                  : callback(e <= sector_ ? start : start - e, start, context);
        if (!goOn) {
          // The helper reads the metadata, which recordPause() changes, so it must be done first.
          // wait() rather than get() leaves aside a read error in a step that is no longer wanted.
          if (next.valid()) next.wait();
          recordPause(e, encrypt);
          return End::Stopped;
        }
      }
      // Must come before the swap and the next record(), which changes the metadata. get() raises
      // the helper's read error here, when e already lies past the step just written.
      if (next.valid()) next.get();
      std::swap(current, ahead);
      step = following;
    }
    if (encrypt) {
      recorder_.record(end_, MetadataRecorder::kEncrypted, MetadataRecorder::kEncrypted, nullptr);
      if (callback) callback(end_ - start, end_ - start, context);
    } else {
      // The boundary goes to 0 although the walk ends at the first sector;
      // FinishConversion::toPlain() accepts no other value.
      recorder_.record(0, MetadataRecorder::kDecrypted, MetadataRecorder::kDecrypted, nullptr);
    }
  } catch (const volume::ReaderException&) {
    recordPause(e, encrypt);
    throw;
  }
  return End::Finished;
}

ConversionPass::End ConversionPass::decrypt(Callback callback, void* context) {
  return walk(false, callback, context);
}

ConversionPass::End ConversionPass::encrypt(Callback callback, void* context) {
  return walk(true, callback, context);
}

}  // namespace bitlocker
