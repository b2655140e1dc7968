// BitLockerControl: one run of the turn-off (BitLockerOperation::decrypt).
//
// Opens the volume's device read-write, owns the engine, tries the one
// credential it was given, drives the decryption pass and maps its progress
// onto the task's 10 to 90, then puts the file system back.
//
// Every report goes to the task's CTaskProgress with progress type 1: step
// code 0x2003 on the way (2 credential tried, 4 volume held, 10-90 the pass,
// 92 pass over, 95 file system back), 0x3003 with the final value.
//
// Threads: made, used and destroyed on the task's thread; abort() alone may
// be called from another thread (the abort flag is atomic).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "FuncLayer/LibBitLocker/VolumeDevice.h"
#include "FuncLayer/LibBitLocker/metadata/Types.h"

class CTaskProgress;

namespace vc {
class DeviceNodes;
}

namespace bitlocker {

class BitLockerManager;

class BitLockerControl {
 public:
  explicit BitLockerControl(const vc::DeviceNodes* nodes);
  ~BitLockerControl();
  BitLockerControl(const BitLockerControl&) = delete;
  BitLockerControl& operator=(const BitLockerControl&) = delete;

  bool setVolume(const std::string& path);
  bool setPassword(const std::string& text);
  bool setRecoveryPassword(const std::string& text);
  bool setBEK(const std::string& path);
  bool setProcess(CTaskProgress* progress);
  bool isOpened() const { return device_.isOpen(); }

  bool openVolume();
  void closeVolume();
  void clear();

  // A turn-off that stopped while putting the file system back is finished
  // (no keys needed); false when the volume holds none.
  bool resumeReturnToFileSystem();
  // The metadata opened, with or without the credential; reports 2, and the
  // negated kIncorrectPassword when nothing opened it.
  bool parseBitLocker();
  bool checkPassword();
  bool checkRecoveryPassword();
  bool checkBEK();
  // The pass and the return to the file system. False when it stopped on the
  // abort flag; a failure of the pass is reported here (final value) and
  // also gives false. *reported: a final value went out already.
  bool decryption(bool* reported);

  void abort() { abort_ = true; }
  bool aborted() const { return abort_; }
  void report(int value, unsigned code);
  // The engine's progress callback; context is the run.
  static bool progressCallback(unsigned long long current, unsigned long long total, void* context);

  BitLockerManager* engine() { return engine_.get(); }

 private:
  std::atomic<bool> abort_{false};
  std::unique_ptr<BitLockerManager> engine_;
  VolumeDevice device_;
  std::atomic<float> progress_{0.0f};
  CTaskProgress* task_ = nullptr;
  std::string path_, password_, recovery_, bek_;
  const vc::DeviceNodes* nodes_;
};

}  // namespace bitlocker
