#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerTaskManager.h"

#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/TaskModule/BitLockerNFSUpdateCache.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

// Task parameters: BitLocker (type 6) and the NTFS write bridge (type 14).
constexpr int32_t kBitLockerVolume = 11;
constexpr int32_t kBitLockerPassword = 12;
constexpr int32_t kBitLockerRecoveryKey = 13;
constexpr int32_t kBitLockerBekFile = 14;
constexpr int32_t kBitLockerCheckPassword = 15;
constexpr int32_t kBitLockerCheckRecoveryKey = 16;
constexpr int32_t kNfsVolumeIdentifier = 18;
constexpr int32_t kNfsVolumeName = 19;
constexpr int32_t kNfsPhyDiskIdentifier = 20;
constexpr int32_t kNfsPhyDiskName = 21;
constexpr int32_t kNfsPassword = 22;
constexpr int32_t kNfsRecoveryKey = 23;
constexpr int32_t kNfsBekFile = 24;
constexpr int32_t kNfsDeviceModule = 25;
constexpr int32_t kNfsIsMount = 26;

std::string withoutDev(const std::string& path) { return path.starts_with("/dev/") ? path.substr(5) : path; }

}  // namespace

EntranceBitLockerTaskManager::EntranceBitLockerTaskManager(TaskModule& tasks, vc::NotificationCenter& center,
                                                           std::shared_ptr<DeviceModule> device)
    : tasks_(tasks), center_(center), device_(std::move(device)) {}

int64_t EntranceBitLockerTaskManager::verifyPassword(const EntranceBitLockerRequest& request) {
  return verify(request.volumeID, kBitLockerPassword, request.password, kBitLockerCheckPassword);
}

int64_t EntranceBitLockerTaskManager::verifyRecoveryKey(const EntranceBitLockerRequest& request) {
  return verify(request.volumeID, kBitLockerRecoveryKey, request.recoveryKey, kBitLockerCheckRecoveryKey);
}

// Each check has a BitLocker task of its own: the last one made stays the
// task module's current task, ready for a turn-off with this credential.
int64_t EntranceBitLockerTaskManager::verify(const std::string& volumeID, int32_t credentialId,
                                             const std::string& credential, int32_t checkId) {
  int64_t code = 0;
  if (tasks_.CreateTask(6, &code) == 0) return code != 0 ? code : TaskModule::kEngineUnavailable;
  int64_t ignored = 0;
  tasks_.AddTaskParameter(kBitLockerVolume, TaskParam(volumeID), &ignored);
  tasks_.AddTaskParameter(credentialId, TaskParam(credential), &ignored);
  code = 0;
  tasks_.AddTaskParameter(checkId, TaskParam(std::string()), &code);
  return code;
}

bool EntranceBitLockerTaskManager::mountNFS() {
  auto request = currentVolumeData();
  if (!request) return false;
  vc::NotificationCenter* center = &center_;
  return startNfsTask(*request, true, [center](int32_t, uint64_t, int64_t value, uint32_t) {
    const int64_t result = value == 100 ? 0 : value;
    auto post = [center, result] {
      center->post(NotificationName::bitLockerNFSMoutResult, {{UserInfoKey::bitlockerNFSMoutResult, result}});
    };
    if (vc::MainQueue* main = vc::Dispatch::main()) main->post(post);
    else post();
  });
}

bool EntranceBitLockerTaskManager::mountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) {
  return startNfsTask(request, true, std::move(callback));
}

bool EntranceBitLockerTaskManager::unmountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) {
  if (!device_) return false;
  return startNfsTask(request, false, std::move(callback));
}

bool EntranceBitLockerTaskManager::startNfsTask(const EntranceBitLockerRequest& request, bool mount,
                                                UnmountCallback callback) {
  int64_t code = 0;
  const uint64_t id = tasks_.CreateTask(14, &code);
  if (id == 0) {
    OcLog::Info("BitLocker mount task not made: " + std::to_string(code));
    return false;
  }
  std::vector<std::pair<int32_t, TaskParam>> params = {{kNfsVolumeIdentifier, TaskParam(withoutDev(request.volumeID))},
                                                       {kNfsVolumeName, TaskParam(request.volume)},
                                                       {kNfsPhyDiskIdentifier, TaskParam(request.phyDiskID)},
                                                       {kNfsPhyDiskName, TaskParam(request.phyDiskName)},
                                                       {kNfsPassword, TaskParam(mount ? request.password : "")},
                                                       {kNfsRecoveryKey, TaskParam(mount ? request.recoveryKey : "")},
                                                       {kNfsBekFile, TaskParam(mount ? request.bekFile : "")},
                                                       {kNfsIsMount, TaskParam::Flag(mount)}};
  if (device_) params.emplace_back(kNfsDeviceModule, TaskParam::Device(device_));
  // The mount task's setters answer nothing: what they were given is
  // checked when the task runs, which reports any failure.
  for (const auto& [key, value] : params) {
    code = 0;
    tasks_.AddTaskParameter(key, value, &code);
  }
  tasks_.setPgCallback([callback, id](TASK_PROGRESSTYPE type, uint64_t taskId, int64_t value, uint32_t step) {
    if (taskId == id && (value == 100 || value < 0)) callback(int32_t(type), taskId, value, step);
  });
  if (tasks_.StartTask(id)) return true;
  tasks_.RemoveTaskParameterById(id, "");
  return false;
}

// A task of its own, whatever was made since the check: the task module
// takes parameters and a start only for the task it made last.
bool EntranceBitLockerTaskManager::startTurnOff(const EntranceBitLockerRequest& request, ProgressCallback callback) {
  int64_t code = 0;
  const uint64_t id = tasks_.CreateTask(6, &code);
  if (id == 0) return false;
  int64_t ignored = 0;
  tasks_.AddTaskParameter(kBitLockerVolume, TaskParam(request.volumeID), &ignored);
  tasks_.AddTaskParameter(kBitLockerPassword, TaskParam(request.password), &ignored);
  tasks_.AddTaskParameter(kBitLockerRecoveryKey, TaskParam(request.recoveryKey), &ignored);
  tasks_.AddTaskParameter(kBitLockerBekFile, TaskParam(request.bekFile), &ignored);
  TaskModule* tasks = &tasks_;
  tasks_.setPgCallback([callback, id, tasks](TASK_PROGRESSTYPE, uint64_t taskId, int64_t value, uint32_t) {
    // The task names the write the disk did not take before its last report.
    if (taskId == id) callback(value, value < 0 ? tasks->GetTaskFailureReason(id) : std::string());
  });
  return tasks_.StartTask(id);
}

void EntranceBitLockerTaskManager::taskFailed(bool result, const std::string& error) {
  tasks_.SendEndInfo(result, error);
}

void EntranceBitLockerTaskManager::updateCache() { BitLockerNFSUpdateCache::sharedInstance().update(); }

void EntranceBitLockerTaskManager::setPopupServices(Defaults* defaults, SheetPresenter* presenter,
                                                    vc::kit::Scheduler* scheduler) {
  defaults_ = defaults;
  presenter_ = presenter;
  scheduler_ = scheduler;
}

SheetViewController* EntranceBitLockerTaskManager::makeCredentialPopup(bool isUnlock) {
  if (!defaults_ || !presenter_) return nullptr;
  BitLockerPopupServices services;
  services.manager = weak_from_this().lock();
  if (!services.manager) return nullptr;
  services.center = &center_;
  services.defaults = defaults_;
  services.presenter = presenter_;
  services.scheduler = scheduler_;
  services.disks = disks_ ? disks_ : [] { return SidebarDataFetcher::shared()->getLatestDiskEntry(); };
  return new BitLockerPopWinContainerViewController(std::move(services), isUnlock);
}
