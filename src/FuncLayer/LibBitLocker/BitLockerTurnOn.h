// BitLockerTurnOn: turns a plain NTFS volume into a BitLocker volume in place,
// with a password protector and a recovery password, in the form Windows
// gives its own volumes: three metadata copies, the file system's boot
// sectors relocated and encrypted, no conversion regions.
//
//   BitLockerTurnOn t;
//   t.open("/dev/disk4s2");          // or an image file
//   t.prepare("password");           // layout, keys, BitLocker boot sector
//   t.run(callback, context);        // encrypts, step by step
//   t.recoveryPassword();
//
// prepare() places the metadata copies and the relocated boot sectors in
// clusters the NTFS allocation bitmap marks free (zeroed ones first), spread
// over the volume, copies the boot sectors there in the clear and only then
// writes the metadata (nothing encrypted yet) and the BitLocker boot sector:
// from that write on the volume is a BitLocker volume whose view is the
// original file system. The pass records its progress as it goes
// (BitLockerManager::Encryption), so a volume stopped or killed at any point
// unlocks, reads correctly, and is finished by prepare() and run() again
// with the same password (or turned off).
//
// The bitmap shows every cluster a file holds only on a volume that was
// shut down cleanly (AllocationTrust), so prepare() writes nothing on one
// that Windows hibernated or left with work in its journal
// (WindowsNotShutDown), whose $Volume is marked dirty (VolumeNotClean), or
// whose file records name clusters the bitmap calls free (VolumeNeedsCheck).
// Nor on a whole disk or image whose first sector could also be a partition
// table (BareVolumeRule, PartitionedDisk): its free space is its partitions'.
// A stopped turn-on goes on whatever these marks say: it places nothing
// more, and its pass encrypts every sector in place without asking the
// bitmap.
//
// The NTFS file system is not told about the clusters the BitLocker
// structures occupy: a writer of the decrypted volume must keep clear of
// them (PlainVolume::ZeroRanges lists them).
//
// The caller checks that the volume is not mounted before prepare(). Key
// derivation runs in prepare(): never on the interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FuncLayer/LibBitLocker/BitLockerError.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/VolumeDevice.h"

namespace vc {
class DeviceNodes;
}

namespace bitlocker {

class BitLockerTurnOn {
 public:
  // `nodes` null: plain paths only.
  explicit BitLockerTurnOn(const vc::DeviceNodes* nodes);
  // The machine's device nodes.
  BitLockerTurnOn();
  ~BitLockerTurnOn();

  BitLockerError open(const std::string& path);
  // A plain NTFS volume is laid out and started; a BitLocker volume whose
  // turn-on was stopped is unlocked with `password` to go on (one that is
  // encrypted to its end already leaves run() nothing to do).
  // NotConvertible for a BitLocker volume whose conversion is a turn-off;
  // WindowsNotShutDown, VolumeNotClean, VolumeNeedsCheck or PartitionedDisk, with nothing
  // written, for a plain volume that cannot be trusted (above).
  BitLockerError prepare(const std::string& password);
  // The encryption method of a new volume, 0x8000 to 0x8005; before
  // prepare(). The engine's own (AES-CBC 128) otherwise.
  void setMethod(uint16_t method) { method_ = method; }
  // The encryption pass; Finished, Stopped (the callback said so) or an error.
  BitLockerError run(BitLockerManager::ProgressCallback callback, void* context);
  BitLockerManager::ConversionEnd end() const {
    if (done_) return BitLockerManager::ConversionEnd::Finished;
    return engine_ ? engine_->LastConversionEnd() : BitLockerManager::ConversionEnd::None;
  }
  // The recovery password of a new volume; empty for a resumed one.
  const std::string& recoveryPassword() const { return recovery_; }
  // What the volume said when a read or write of prepare or run failed ("Failed
  // to flush data: the disk did not take a write: Input/output error"); it
  // goes to the log as it happens.
  const std::string& failure() const { return failure_; }
  // Why prepare() or run() answered `error`, for the user: what the volume
  // said, where a read or write failed, else the error's description.
  std::string reason(BitLockerError error) const;

  // For tests: the engine, made by open().
  BitLockerManager* engine() { return engine_.get(); }
  // Makes the engine (tests give one that injects faults).
  using EngineFactory = std::function<std::unique_ptr<BitLockerManager>()>;
  void setEngineFactory(EngineFactory make) { make_ = std::move(make); }

 private:
  BitLockerError layout();
  // Keeps and logs what the volume said of a read or write that failed.
  BitLockerError failed(BitLockerError error, const char* what);

  const vc::DeviceNodes* nodes_;
  std::string path_;
  VolumeDevice device_;
  std::unique_ptr<BitLockerManager> engine_;
  EngineFactory make_;
  std::string recovery_;
  std::string failure_;
  bool resumed_ = false;
  bool done_ = false;
  uint16_t method_ = 0;
};

}  // namespace bitlocker
