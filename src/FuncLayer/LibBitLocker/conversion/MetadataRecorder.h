// MetadataRecorder: writes a conversion's progress into every copy of the
// volume's FVE metadata block — the encrypted volume size, the conversion
// and target states and the journal of the running step (ConversionJournal.h)
// — and takes the same state into the engine's metadata object.
//
// The entries of the blocks are those the volume already has (the raw
// entries of the copy parsed), or, for a volume being turned on, the entries
// built from its new keys once. Each copy is one write of 65536 bytes; the
// copies are written in order and then flushed, so that when record()
// returns every copy describes the new state on the device.
//
// Threads: the engine's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuncLayer/LibBitLocker/conversion/ConversionJournal.h"

namespace bitlocker {

class BitLockerManager;

class MetadataRecorder {
 public:
  // Header states a conversion writes.
  static constexpr uint16_t kDecrypted = 1;
  static constexpr uint16_t kRunning = conversion_journal::kRunningState;
  static constexpr uint16_t kEncrypted = 4;
  static constexpr uint16_t kPaused = 5;

  explicit MetadataRecorder(BitLockerManager& engine);

  // Builds the entries and measures the room left for a journal. False when
  // the engine has no keys or the metadata leaves no room.
  bool prepare();
  // The most sectors a journal may cover in this volume's blocks.
  size_t journal_capacity() const { return capacity_; }

  // Writes every copy and flushes; raises the volume's write errors.
  // `journal` null or inactive: no journal.
  void record(uint64_t encrypted_size, uint16_t curr_state, uint16_t next_state, const conversion_journal* journal);

 private:
  BitLockerManager& engine_;
  std::vector<uint8_t> entries_;
  size_t room_ = 0;  // bytes for a journal at a block's end
  size_t capacity_ = 0;
};

}  // namespace bitlocker
