// BitLockerOperation: the one way the rest of the system reaches the
// BitLocker engine.
//
// Class operations answer the device model without any instance: is a volume
// BitLocker-encrypted, which protector identifiers does it carry (a JSON
// text), which kinds of protectors does it have. Each call opens the device
// (read-only: the queries never write), makes its own engine through a
// BitLockerManagerAdapter and closes both before it returns; nothing is kept
// between calls.
//
// An instance belongs to one BitLocker task: the task sets the volume and
// the credentials, checks a password or recovery password while its
// parameters arrive, and finally runs the turn-off, decrypt(), which reports
// through the task's progress object (BitLockerControl.h holds the run).
//
// Error codes travel negated: -0x1030002 and so on (the k codes below).
//
// Threads: the class operations share nothing and may run on any threads at
// once. The password checks and the turn-off run a key stretch of about a
// second: the interface thread uses the Async entry points. stop() may be
// called from any thread while decrypt() runs on the task's thread; the
// properties are set before the checks and the run (the task module's order)
// and guarded anyway.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "FuncLayer/LibBitLocker/VolumeDevice.h"
#include "FuncLayer/LibBitLocker/metadata/Types.h"

class CTaskProgress;

namespace vc {
class DeviceNodes;
}

namespace bitlocker {

class BitLockerControl;
class BitLockerManager;

// One engine and one open descriptor of a device path, for one query or check.
class BitLockerManagerAdapter {
 public:
  BitLockerManagerAdapter(std::string devicePath, const vc::DeviceNodes* nodes);
  ~BitLockerManagerAdapter();
  BitLockerManagerAdapter(const BitLockerManagerAdapter&) = delete;
  BitLockerManagerAdapter& operator=(const BitLockerManagerAdapter&) = delete;

  // Opens the device read-only and hands it to the engine; raises what the
  // engine's SetVolume raises (a volume::ReaderException for a device that
  // did not open).
  void openVolume();
  void closeVolume();

  // 1 BitLocker (status 1, 4 or 5), 0 not, -1 no engine or an exception.
  int IsBitLockerEncrypted();
  bool checkPassword(const std::string& key) { return checkValid(key, PROTECTOR_PASSWORD); }
  bool checkRecoveryPassword(const std::string& key) { return checkValid(key, PROTECTOR_RECOVERY_PASSWORD); }
  // The metadata opens with `key` handed to every protector of `kind`; an
  // empty key only parses again (a clear key opens the volume without one).
  bool checkValid(const std::string& key, protector_type_t kind);
  bool getBitLockerVolumeID(std::string& out);
  uint64_t getBitLockerProtectorType();

 private:
  std::unique_ptr<BitLockerManager> engine_;
  VolumeDevice device_;
  std::string path_;
  const vc::DeviceNodes* nodes_;
};

// Hands `key` to every protector of `kind` of a parsed engine and parses
// again; shared by the adapter and the turn-off run.
bool CheckProtectorKey(BitLockerManager& engine, const std::string& key, protector_type_t kind);

class BitLockerOperation {
 public:
  static constexpr int64_t kProtectorNotSupported = 0x1030001;
  static constexpr int64_t kIncorrectPassword = 0x1030002;
  static constexpr int64_t kIncorrectRecoveryKey = 0x1030003;
  static constexpr int64_t kAborted = 0x1030004;
  static constexpr int64_t kOpenFailed = 0x1030005;
  static constexpr int64_t kVolumeMissing = 0x1030006;
  static constexpr int64_t kUnknown = 0x1030009;
  // Only the detection query adds to it: 0x1002FFF, positive.
  static constexpr int64_t kErrCodeBegin = 0x1003000;
  // Step codes of the turn-off's reports.
  static constexpr unsigned kStepRunning = 0x2003;
  static constexpr unsigned kStepFinal = 0x3003;

  // How the facade reaches the machine; tests replace the disk tool.
  struct Environment {
    const vc::DeviceNodes* nodes = nullptr;  // null: vc::DeviceNodes::shared()
    // True when the command line exited 0 (TwkShellRun::ExecuteCommand).
    std::function<bool(const std::string& commandLine)> execute;
    // True when the device path is mounted somewhere; a path the disk tool
    // does not know counts as mounted unless it is no device of the machine.
    std::function<bool(const std::string& devicePath)> isMounted;
  };

  BitLockerOperation();
  explicit BitLockerOperation(Environment environment);
  ~BitLockerOperation();

  void setVolume(std::optional<std::string> v);
  void setPassword(std::optional<std::string> v);
  void setRecoveryPassword(std::optional<std::string> v);
  void setBekFile(std::optional<std::string> v);
  std::optional<std::string> volume() const;

  // Class operations. `errCode` may be null: a warning goes to the system
  // log and nothing is written.
  static bool isBitLockerVolume(const std::string& devicePath, int64_t* errCode,
                                const vc::DeviceNodes* nodes = nullptr);
  // `identifier` without "/dev/". The JSON text, or nothing.
  static std::optional<std::string> getBitLockerVolumeID(const std::string& identifier, int64_t* errCode,
                                                         const vc::DeviceNodes* nodes = nullptr);
  // Bits 0x2 startup key, 0x4 recovery password, 0x10 password.
  static uint64_t getBitLockerProtectorType(const std::string& identifier, const vc::DeviceNodes* nodes = nullptr);

  // 0 in *errCode when the password (recovery password) opens the volume,
  // else -kIncorrectPassword (-kIncorrectRecoveryKey), -kVolumeMissing or
  // -kOpenFailed. They run a key stretch: not on the interface thread.
  void checkPassword(int64_t* errCode);
  void checkRecoveryPassword(int64_t* errCode);
  // Key files are tried only inside the turn-off; this check does nothing.
  void checkBEK(int64_t* errCode);
  // The same checks on the global queue; `done` gets the code there.
  void checkPasswordAsync(std::function<void(int64_t code)> done);
  void checkRecoveryPasswordAsync(std::function<void(int64_t code)> done);

  bool volumeExistsAtPath(const std::string& path) const;

  // The turn-off; reports through `progress` (0x2003 on the way, 0x3003 with
  // 100 or the negated code at the end). On the task's thread.
  void decrypt(CTaskProgress* progress);
  // Hears, on the turn-off's thread and before its final report, what the
  // system said of a write or flush the disk did not take ("Input/output
  // error"). That turn-off still ends with -kOpenFailed, as any exception
  // of the engine does while the volume is there.
  void setFailureReason(std::function<void(const std::string& systemWords)> hear);
  bool verifyParameter(CTaskProgress* progress);
  bool unmount(const std::string& devicePath);
  bool mount(const std::string& devicePath);
  // Asks a running turn-off to stop: the pass records how far it got (the
  // volume stays readable and the next turn-off goes on) and the task ends
  // with -kAborted. Any thread.
  void stop();

  // Work that must not block the interface thread (the device monitor's
  // pause, then the task's start) on the global queue, in this order.
  static void startTurnOffAsync(std::function<void()> pauseMonitor, std::function<void()> start);

 private:
  void check(int64_t* errCode, bool recovery);
  const vc::DeviceNodes* nodes() const;

  Environment env_;
  mutable std::mutex m_;  // the properties, failureReason_ and run_
  std::optional<std::string> volume_, password_, recoveryPassword_, bekFile_;
  std::function<void(const std::string&)> failureReason_;
  BitLockerControl* run_ = nullptr;
  bool stopAsked_ = false;
};

}  // namespace bitlocker
