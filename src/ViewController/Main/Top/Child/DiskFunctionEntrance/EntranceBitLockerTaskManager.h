// EntranceBitLockerTaskManager: the application's EntranceBitLockerManager.
// A check is task type 6 (its password or recovery-key check); mount and
// unmount are task type 14 through the NTFS write service. The credential
// pop-up is the BitLocker pop-up over these; it needs the sheet services
// (setPopupServices), and the manager must be owned by a shared_ptr, which
// the pop-up shares while a check runs.
//
// Threads: see EntranceBitLockerManager.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "LogicalLayer/UIDiskEntry.h"

#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

class DeviceModule;
class TaskModule;
namespace vc {
class NotificationCenter;
}

class Defaults;
class SheetPresenter;
namespace vc::kit {
class Scheduler;
}

class EntranceBitLockerTaskManager : public EntranceBitLockerManager,
                                     public std::enable_shared_from_this<EntranceBitLockerTaskManager> {
 public:
  EntranceBitLockerTaskManager(TaskModule& tasks, vc::NotificationCenter& center,
                               std::shared_ptr<DeviceModule> device);

  int64_t verifyPassword(const EntranceBitLockerRequest& request) override;
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest& request) override;
  bool mountNFS() override;
  bool mountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) override;
  bool unmountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) override;
  void updateCache() override;
  bool startTurnOff(const EntranceBitLockerRequest& request, ProgressCallback callback) override;
  void taskFailed(bool result, const std::string& error) override;
  SheetViewController* makeCredentialPopup(bool isUnlock) override;
  // Without them there is no pop-up to show. `scheduler` may be null.
  void setPopupServices(Defaults* defaults, SheetPresenter* presenter, vc::kit::Scheduler* scheduler);
  // Where the key finder takes the disks from; by default the sidebar's.
  void setDiskList(std::function<std::vector<UIDiskEntry>()> disks) { disks_ = std::move(disks); }

 private:
  int64_t verify(const std::string& volumeID, int32_t credentialId, const std::string& credential, int32_t checkId);
  bool startNfsTask(const EntranceBitLockerRequest& request, bool mount, UnmountCallback callback);

  TaskModule& tasks_;
  vc::NotificationCenter& center_;
  std::shared_ptr<DeviceModule> device_;
  Defaults* defaults_ = nullptr;
  SheetPresenter* presenter_ = nullptr;
  vc::kit::Scheduler* scheduler_ = nullptr;
  std::function<std::vector<UIDiskEntry>()> disks_;
};
