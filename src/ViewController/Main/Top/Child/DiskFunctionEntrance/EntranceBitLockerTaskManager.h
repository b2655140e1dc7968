// EntranceBitLockerTaskManager: the application's EntranceBitLockerManager.
// The check is task type 6 (its password check with the empty password);
// mount and unmount are task type 14 through the NTFS write service. The
// credential pop-up belongs to the BitLocker screens, which are not built
// yet: until then there is none to show.
//
// Threads: see EntranceBitLockerManager.
#pragma once

#include <memory>

#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

class DeviceModule;
class TaskModule;
namespace vc {
class NotificationCenter;
}

class EntranceBitLockerTaskManager : public EntranceBitLockerManager {
 public:
  EntranceBitLockerTaskManager(TaskModule& tasks, vc::NotificationCenter& center,
                               std::shared_ptr<DeviceModule> device);

  int64_t verifyPassword(const EntranceBitLockerRequest& request) override;
  bool mountNFS() override;
  bool unmountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) override;
  void updateCache() override;
  SheetViewController* makeCredentialPopup(bool isUnlock) override;

 private:
  bool startNfsTask(const EntranceBitLockerRequest& request, bool mount, UnmountCallback callback);

  TaskModule& tasks_;
  vc::NotificationCenter& center_;
  std::shared_ptr<DeviceModule> device_;
};
