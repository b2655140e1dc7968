// ConversionPass: converts a BitLocker volume in place, step by step, so that
// the volume can be stopped, fail, be killed or lose its power at any moment
// and still be read and resumed (ConversionJournal.h says how).
//
// A volume without conversion regions keeps one boundary, the encrypted
// volume size E: below it sectors are stored encrypted, above it in the
// clear. Decrypting walks E down from its value to the first sector (so the
// metadata can say how far it came), encrypting walks it up to the volume's
// end. Each step:
//   1. reads its range, marks every sector and converts the sectors in
//      memory (a sector the cipher refuses ends the pass before anything of
//      the step is written);
//   2. records E and the step's journal in every metadata copy, flushed;
//   3. writes the converted sectors (never the sectors of the BitLocker
//      boot sector or of a metadata area), flushed;
//   4. moves E past the step (in memory; the next step's record writes it).
// Step 1 of the next step runs on another thread during step 3, which is
// the only time the metadata object does not change; it touches only its
// own buffers and reads sectors step 3 does not write.
// A stop asked through the callback, or a failed read, records the
// boundary reached, state paused and no journal. A failed write or flush
// leaves the volume as the last record describes it, which is always true of
// it. A journal found when the pass starts (a pass that was killed) is
// settled first: its range is brought to the pass's direction.
//
// A step covers as many sectors as the journal has room for in the metadata
// blocks (about 64,000), at most the engine's ConversionStepLimit(): each
// flush costs about the same whatever the step's size, so steps are large.
//
// Progress: the callback gets (bytes done, bytes to do) after every step.
//
// Threads: the engine's thread, and one helper during step 3; the sector
// work of a step is spread over the cores (SectorWorkers).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerError.h"
#include "FuncLayer/LibBitLocker/SectorWorkers.h"
#include "FuncLayer/LibBitLocker/conversion/MetadataRecorder.h"

namespace bitlocker {

class BitLockerManager;

class ConversionPass {
 public:
  using Callback = bool (*)(unsigned long long current, unsigned long long total, void* context);
  enum class End { Finished, Stopped, Failed };
  // `threads` 0: one per core.
  explicit ConversionPass(BitLockerManager& engine, unsigned threads = 0);

  // Read and write errors of the volume propagate (after the pass recorded
  // what it safely could); everything else ends in the result, with error().
  End decrypt(Callback callback, void* context);
  End encrypt(Callback callback, void* context);
  BitLockerError error() const { return error_; }

 private:
  struct Step {
    uint64_t begin;
    uint64_t end;
  };
  // A step read and converted in memory (step 1).
  struct Prepared {
    Step step{};
    std::vector<uint8_t> data;
    std::vector<uint8_t> skip;  // per sector: left alone
    conversion_journal journal;
    bool converted = false;  // false: the cipher refused a sector
  };
  bool setup();
  // The step after boundary `e` in the pass's direction, if any.
  std::optional<Step> stepAt(uint64_t e, bool encrypt) const;
  // Step 1 of `step` towards `encrypt`; raises the volume's read errors.
  void prepare(Prepared& p, Step step, bool encrypt);
  // Step 2 of a prepared step, recording `watermark` (E as it is during the
  // step).
  void record(const Prepared& p, bool encrypt, uint64_t watermark);
  // Step 3.
  void write(const Prepared& p);
  End walk(bool encrypt, Callback callback, void* context);
  // Whether the pass leaves the sector at `o` alone.
  bool skipped(uint64_t o) const;
  void recordPause(uint64_t watermark, bool encrypting);
  End fail(BitLockerError error);

  BitLockerManager& engine_;
  MetadataRecorder recorder_;
  SectorWorkers workers_;
  uint64_t sector_ = 0;
  uint64_t end_ = 0;  // where encrypting ends: the volume's last whole sector
  uint64_t stepBytes_ = 0;
  Prepared buffers_[2];
  // The last step's sectors reached the device: the journal may be dropped.
  bool clean_ = true;
  BitLockerError error_ = BitLockerError::None;
};

}  // namespace bitlocker
