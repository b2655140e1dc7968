// EntranceBitLockerManager: the BitLocker side that the entrance page's
// BitLocker rows talk to - the record of one request, the credential-free
// check, the mount through the NTFS write service's bridge and its
// unmount, the cache of the last mounted record, and the credential pop-up.
// EntranceBitLockerTaskManager is the application's, over the task module;
// tests give a recorder.
//
// A mount's outcome is posted on the main queue as "bitLockerNFSMoutResult"
// with "bitlockerNFSMoutResult" = 0 or the failure code. An unmount's
// outcome reaches its callback on the task's thread: 100, or the negative
// code.
//
// Threads: main thread, except currentVolumeData (any thread) and the
// checks (a worker).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SecretText.h"

class SheetViewController;

struct EntranceBitLockerRequest {
  std::string volumeID;     // "/dev/" + the volume's identifier; "" without one
  std::string volume;       // the volume's name
  std::string phyDiskID;    // the whole disk's identifier, or ""
  std::string phyDiskName;  // the whole disk's name, or ""
  std::vector<std::string> recoveryID;  // recovery-protector ids
  std::optional<int64_t> errorId;       // the last check's or operation's code
  // With the code of a failed turn-off: what the system said of a write the
  // disk did not take ("Input/output error"); empty otherwise.
  std::string errorDetail;
  // The credential the user gave: at most one is set. Held only in memory,
  // for the check and the mount or turn-off that follows it; every value it
  // leaves, and every copy of the record, is wiped.
  std::string password;
  std::string recoveryKey;
  std::string bekFile;

  EntranceBitLockerRequest() = default;
  EntranceBitLockerRequest(const EntranceBitLockerRequest&) = default;
  EntranceBitLockerRequest& operator=(const EntranceBitLockerRequest& other);
  ~EntranceBitLockerRequest() { clearCredentials(); }

  void setPassWord(std::string value) {
    clearCredentials();
    password = std::move(value);
  }
  void setRecoveryKey(std::string value) {
    clearCredentials();
    recoveryKey = std::move(value);
  }
  void setBekFile(std::string value) {
    clearCredentials();
    bekFile = std::move(value);
  }
  void clearCredentials() {
    vc::wipe(password);
    vc::wipe(recoveryKey);
    vc::wipe(bekFile);
  }
};

class EntranceBitLockerManager {
 public:
  using UnmountCallback = std::function<void(int32_t type, uint64_t taskId, int64_t value, uint32_t code)>;

  virtual ~EntranceBitLockerManager() = default;

  // 0 when the request's volume opens with its password (empty before the
  // user gave one), else the check's code. Blocks while the engine opens the
  // volume and derives the key: never on the main thread.
  virtual int64_t verifyPassword(const EntranceBitLockerRequest& request) = 0;
  // The same with the request's recovery key.
  virtual int64_t verifyRecoveryKey(const EntranceBitLockerRequest& request) = 0;
  // Mounts the current request's volume with its credential; false when there is none or the
  // mount could not start (then no result comes).
  virtual bool mountNFS() = 0;
  // Mounts `request`'s volume with its credential; the outcome reaches
  // `callback` on the task's thread: 100, or the negative code. False when
  // the mount could not start: then nothing is reported.
  virtual bool mountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) {
    (void)request;
    (void)callback;
    return false;
  }
  // False when the unmount could not start (no device model, no task).
  virtual bool unmountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) = 0;
  // Turns BitLocker off on the request's volume with its credential: the
  // task's reports reach `callback` on the task's thread (0 to 100, or the
  // negated error code; 100 or a code is the last). With a code, `detail` is
  // what the system said of a write the disk did not take, if it said so;
  // else empty. False when no task started: then nothing is reported.
  using ProgressCallback = std::function<void(int64_t value, const std::string& detail)>;
  virtual bool startTurnOff(const EntranceBitLockerRequest& request, ProgressCallback callback) {
    (void)request;
    (void)callback;
    return false;
  }
  // The end of a turn-off for the usage report.
  virtual void taskFailed(bool result, const std::string& error) {
    (void)result;
    (void)error;
  }
  // Hands the last mounted or unmounted record to the device model again.
  virtual void updateCache() = 0;
  // A new credential pop-up (password, recovery key or key file) for the
  // current request: it unlocks and mounts (`isUnlock`) or starts the
  // turn-off. Null when there is none to show.
  virtual SheetViewController* makeCredentialPopup(bool isUnlock) = 0;

  std::shared_ptr<EntranceBitLockerRequest> currentVolumeData() const;
  void setCurrentVolumeData(std::shared_ptr<EntranceBitLockerRequest> request);

  // The recovery-protector ids under "recovery_passphrase" of the volume's
  // protector-id JSON; empty when it cannot be read.
  static std::vector<std::string> getRecoveryKeyID(const std::string& keyID);

 private:
  mutable std::mutex lock_;  // guards current_
  std::shared_ptr<EntranceBitLockerRequest> current_;
};
