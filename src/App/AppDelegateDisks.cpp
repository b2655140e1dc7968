// The start-up disk read, the device-change relay and the installer list.
#include <atomic>
#include <chrono>
#include <mutex>

#include "App/AppDelegate.h"
#include "App/ListHolders.h"
#include "Shared/NotificationNames.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/InfoLogModule/InstallerCreatorInfo.h"
#include "LogicalLayer/InfoLogModule/StartingInfo.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Tools/ConsoleLog.h"
#include "Tools/MessageInfo.h"

namespace {

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What the two callbacks of one installer-list fetch share.
struct OsListFetch {
  // Both callbacks hold the fetch through a shared_ptr, so it outlives getOSList() and each side
  // takes this lock to touch the list, the error or the times.
  std::mutex m;  // guards every field
  // Written when the task reports a failure and read when a list arrives, so the result report can
  // carry the last failure text; empty if none was reported.
  std::string error;
  double startTime = secondsNow();
  // Members initialise in declaration order, so this must stay below startTime to copy a value
  // that is already set.
  double endTime = startTime;
  InstallerListHolder::ProductList accepted;
  // Atomic because the progress callback compares it without taking the mutex. It is 0 until
  // CreateTask has answered.
  std::atomic<uint64_t> taskId{0};  // the list's task: other tasks' reports are not its own
};

}  // namespace

// The change callback goes in before the first read, so a disk plugged in during the read is still
// relayed. Without a device model the list stays nullopt, which the holder receives as such; only
// a list that was read and came back empty posts the loading error.
void AppDelegate::getDiskData() {
  std::shared_ptr<DeviceModule> device = deviceModule_;
  if (device) {
    device->setDevChangeCallback(
        gate_.wrap([this](const std::vector<UIDiskEntry>& list) { relayDeviceChange(list); }));
  }
  std::optional<std::vector<UIDiskEntry>> list;
  if (device) list = device->GetAllDiskInfo();
  onMain([this, list] {
    env_.diskList->getSidebarAllDiskData(list);
    if (list && list->empty()) env_.center->post(NotificationName::showLoadingError);
  });
  // The report takes a plain vector, so "no model" and "no disks" both go out as an empty list.
  std::vector<UIDiskEntry> reported = list.value_or(std::vector<UIDiskEntry>{});
  StartingInfo::sendInfoDisk(reported);
}

// An empty list counts as a failed recognition: the sidebar keeps what it shows and only the
// bad-disk notice is posted. Otherwise the list is copied into the closure, because the reference
// need not last until the main thread runs it.
void AppDelegate::relayDeviceChange(const std::vector<UIDiskEntry>& list) {
  if (list.empty()) {
    ConsoleLog::info(QStringLiteral("外置盘识别错误，请重新插拔\n"));
    onMain([this] { env_.center->post(NotificationName::foundBadDisk); });
    return;
  }
  onMain([this, list] { env_.diskList->updateSidebarData(list); });
}

// Order matters here: both callbacks are installed, then the task is created, its id is stored,
// and only then is it started. Each call makes its own fetch record, so a second call starts with
// fresh times and no old error.
void AppDelegate::getOSList() {
  auto fetch = std::make_shared<OsListFetch>();
  TaskModule* tasks = taskModule_;
  if (tasks) {
    tasks->setPgCallback(gate_.wrap([this, fetch](TASK_PROGRESSTYPE, uint64_t taskId, int64_t value, uint32_t) {
      // Only negative values are failures; zero and above are ordinary progress. A value of -5
      // from some other task is dropped because its id differs.
      if (value >= 0 || taskId != fetch->taskId) return;
      {
        std::lock_guard lock(fetch->m);
        fetch->accepted.clear();
        fetch->error = MessageInfo::getOSInstallerErrorInfoDetailMessage(value).toStdString();
      }
      onMain([this] { env_.installerList->addOSEntryDataArray(InstallerListHolder::ProductList{}); });
    }));
    tasks->setOsInfoBack(gate_.wrap([this, fetch](const InstallerListHolder::ProductList& found) {
      if (found.empty()) {
        {
          std::lock_guard lock(fetch->m);
          fetch->accepted.clear();
        }
        onMain([this] { env_.installerList->addOSEntryDataArray(InstallerListHolder::ProductList{}); });
        return;
      }
      InstallerListHolder::ProductList accepted;
      for (const auto& entry : found) {
        if (!entry) continue;
        // The filter's key is version and build joined by an underscore, so "14.5" with "23F79"
        // gives "14.5_23F79". A missing half leaves its side empty.
        const std::string key = entry->osVersion.value_or("") + "_" + entry->buildVer.value_or("");
        // An entry for which the filter answers true is left out; the rest keep the order in which
        // they were found.
        if (!env_.remoteConfig->isCurOsCompatibaleFilterByFireBaseCfg(key)) accepted.push_back(entry);
      }
      std::string error;
      uint64_t costTime = 0;
      {
        std::lock_guard lock(fetch->m);
        // The list, the end time and the error are handled under one lock, then the copies are
        // used after it is released, so neither the main-thread hop nor the report runs while
        // holding it. The cast drops fractions: 12.9 seconds are reported as 12.
        fetch->accepted = accepted;
        fetch->endTime = secondsNow();
        // A clock set back during the fetch gives 0 rather than a wrapped count.
        if (fetch->endTime > fetch->startTime) costTime = uint64_t(fetch->endTime - fetch->startTime);
        error = fetch->error;
      }
      onMain([this, accepted] { env_.installerList->addOSEntryDataArray(accepted); });
      InstallerCreatorInfo::sendResultFetchDkgList(accepted, error, costTime);
    }));
  }
  const uint64_t taskId = tasks ? tasks->CreateTask(3) : 0;
  // Stored before StartTask, so a failure reported as soon as the task runs already matches its
  // id.
  fetch->taskId = taskId;
  if (tasks) tasks->StartTask(taskId);
}
