// An engine whose volume fails on purpose: at its n-th write it fails that
// write (Fail), or dies there as a killed process would (Crash: nothing is
// written from then on), or after writing half of that write (Tear), or loses
// its power during it (Cut: of the writes since the last flush and that one,
// the volume keeps what a PowerCut seeded with `cutSeed` leaves). It can
// also refuse to decrypt the sector at one volume offset, as a cipher that
// refuses its key material does, or fail every read of one volume offset.
//
// Its flushes reach the device only when asked (`syncs`): the faults it
// injects do not need them, and tests run many passes.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"
#include "support/PowerCut.h"

namespace vctest::bitlocker {

class FaultyEngine : public ::bitlocker::BitLockerManager {
 public:
  enum class Kind { Fail, Crash, Tear, Cut };
  static constexpr uint64_t kNever = ~0ull;

  FaultyEngine(uint64_t failAt, Kind kind, bool syncs = false) : failAt_(failAt), kind_(kind), syncs_(syncs) {}
  static std::unique_ptr<::bitlocker::BitLockerManager> counting(uint64_t* writes) {
    auto e = std::make_unique<FaultyEngine>(kNever, Kind::Fail);
    e->counter_ = writes;
    return e;
  }
  // An engine without faults that does not wait for the device.
  static std::unique_ptr<::bitlocker::BitLockerManager> fast() {
    return std::make_unique<FaultyEngine>(kNever, Kind::Fail);
  }

  bool WriteRawData(const void* buffer, size_t count, uint64_t offset) const override {
    if (dead_) throw volume::WriterException("Failed to write data");
    if (counter_) ++*counter_;
    if (kind_ == Kind::Cut) {
      std::string before(count, '\0');
      BitLockerManager::ReadRawData(before.data(), count, offset);
      cut_.wrote(offset, std::move(before), std::string(static_cast<const char*>(buffer), count));
      if (writes_++ == failAt_) {
        // A volume of 4096-byte sectors lives on a medium that writes them whole.
        if (SectorSize() != 0) cut_.sector = SectorSize();
        cutReport = cut_.cut(cutSeed, [this](uint64_t at, const std::string& bytes) {
          BitLockerManager::WriteRawData(bytes.data(), bytes.size(), at);
        });
        dead_ = true;
        throw volume::WriterException("Failed to write data");
      }
      return BitLockerManager::WriteRawData(buffer, count, offset);
    }
    if (writes_++ == failAt_) {
      if (kind_ == Kind::Tear && count > 4096) {
        BitLockerManager::WriteRawData(buffer, count / 2 / 4096 * 4096, offset);
      }
      dead_ = kind_ != Kind::Fail;
      throw volume::WriterException("Failed to write data");
    }
    return BitLockerManager::WriteRawData(buffer, count, offset);
  }
  void FlushVolume() const override {
    if (dead_) throw volume::WriterException("Failed to flush data");
    if (syncs_) BitLockerManager::FlushVolume();
    cut_.flushed();
  }
  bool ReadRawData(void* buffer, size_t count, uint64_t offset) const override {
    if (offset <= failReadAt_ && failReadAt_ - offset < count) throw volume::ReaderException("Failed to read data");
    return BitLockerManager::ReadRawData(buffer, count, offset);
  }
  bool AesDecryptSectors(void* data, unsigned long count, uint64_t offset) const override {
    if (refuseAt_ != kNever && offset <= refuseAt_ && refuseAt_ < offset + count * SectorSize()) return false;
    return BitLockerManager::AesDecryptSectors(data, count, offset);
  }

  void refuseToDecryptAt(uint64_t offset) { refuseAt_ = offset; }
  void failToReadAt(uint64_t offset) { failReadAt_ = offset; }

  uint32_t cutSeed = 0;
  mutable std::string cutReport;

 private:
  uint64_t failAt_;
  Kind kind_;
  bool syncs_;
  uint64_t* counter_ = nullptr;
  uint64_t refuseAt_ = kNever;
  uint64_t failReadAt_ = kNever;
  mutable uint64_t writes_ = 0;
  mutable bool dead_ = false;
  mutable vctest::PowerCut cut_;
};

}  // namespace vctest::bitlocker
