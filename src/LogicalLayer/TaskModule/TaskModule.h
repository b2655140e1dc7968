// TaskModule: the logical layer's single task factory.
//
// The interface asks for a task of a type, hands it numbered parameters,
// sets the progress callback and starts it by its id:
//
//   CreateTask(type) -> id; AddTaskParameter(...) per parameter;
//   setPgCallback(cb); StartTask(id); ... at the end
//   RemoveTaskParameterById(id, "") and, for clone, conversion and BitLocker
//   tasks, SendEndInfo(success, error).
//
// Types: 0 system clone, 1 disk clone, 2 FAT-to-exFAT, 3 the list of macOS
// installers, 4 and 5 a bootable installer on a USB disk, 6 BitLocker
// decryption, 7 to 13 the disk and volume tasks (open disk, eject, open
// volume, mount, unmount, rename, erase), 14 a BitLocker volume through the
// NTFS write service, 15 a space-analysis scan, 16 a wipe. Types 0 to 6, 14
// and 16 are built by the engines' factories (TaskEngines); while a factory
// is absent its types answer id 0 and kEngineUnavailable. The built-in
// factories serve unless the caller gives its own. Type 17 and above build
// nothing.
//
// The module holds the task it created last (the current task) with its
// usage-report collector until the next CreateTask, and every task it started
// until that task has wholly ended (StartedTasks): a task running on its own
// thread lives on when it is replaced, and is never destroyed on that thread
// while the module lives. Scans are held by the space-analysis manager under
// their ids and driven by the ...ById operations.
//
// Every started task ends with exactly one final value through the progress
// callback: 100 or a negative code.
//
// Threads: callers configure and start one task at a time; the operations
// may be called from any thread. The current-task fields and the callbacks
// are guarded by one lock that is never held while a task, an engine factory
// or a collector is called, so StartTask of the types that run on the
// caller's thread (0, 3, 4, 5) blocks nothing else. The registry and the
// started tasks have their own locks (BusyDiskRegistry, StartedTasks).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/Task/ITask.h"
#include "FuncLayer/Task/StartedTasks.h"
#include "LogicalLayer/LogicalLayerHeader/UiItem.h"
#include "LogicalLayer/TaskModule/BusyDiskRegistry.h"
#include "LogicalLayer/TaskModule/DiskTaskEnvironment.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"
#include "LogicalLayer/TaskModule/TaskParam.h"
#include "LogicalLayer/TaskModule/TaskParamRouter.h"
#include "LogicalLayer/TaskModule/TaskUsageReports.h"

class DeviceModule;
class SpaceAnalysisManager;
struct SpaceAnalysisInfo;

class TaskModule {
 public:
  using TASKTYPE = uint64_t;
  using PARAMTYPE = int32_t;
  using PgCallback = ITask::UiCallback;
  using OsInfoCallback = MacOsListTaskPort::ResultCallback;
  using OsInstallCallback = InstallerTaskPort::BundleIdCallback;
  // Seconds since the Unix epoch, for the usage reports.
  using Clock = std::function<uint64_t()>;

  static constexpr int64_t kDiskBusy = TaskParamRouter::kDiskBusy;
  static constexpr int64_t kEngineUnavailable = -0x1090002;  // 0xFEF6FFFE: the type's engine is not built in
  // 0xFEF6FFFD: a start or parameter for a task that is no longer the current one
  // (another was created since), or that was started already.
  static constexpr int64_t kNotCurrentTask = -0x1090003;

  struct Environment {
    TaskEngines engines;                       // absent factories: their types are not built
    std::shared_ptr<TaskUsageReports> reports;  // null: collectors that send nothing
    DiskTaskEnvironment diskTasks;             // for types 7 to 13
    std::shared_ptr<SpaceAnalysisManager> spaceAnalysis;  // null: a new manager
    Clock clock;                               // empty: the system clock
  };

  // The application's module, made on first use with the default environment.
  static TaskModule& sharedInstance();
  explicit TaskModule(Environment env = {});
  // Asks every task and scan still running to stop and waits until each has
  // wholly ended, its threads included, so none outlives what it uses.
  // Never on a task's own thread or from its progress callback.
  ~TaskModule();
  TaskModule(const TaskModule&) = delete;
  TaskModule& operator=(const TaskModule&) = delete;

  // Start-up: the device model, and the engines and usage reports that exist.
  void SetDeviceModule(std::shared_ptr<DeviceModule> device);
  void SetEngines(TaskEngines engines);
  void SetUsageReports(std::shared_ptr<TaskUsageReports> reports);

  // The id of the new current task, or 0. For a type whose engine is not
  // available, 0 and kEngineUnavailable in *errCode (when given).
  uint64_t CreateTask(TASKTYPE type, int64_t* errCode = nullptr);
  // True when `taskId` is the current task's and it was started. A task
  // starts once: a later call answers false and starts nothing. Types 0, 3,
  // 4 and 5 run on the calling thread and return when they have finished.
  bool StartTask(uint64_t taskId);
  // Stops every running scan and asks the current task to stop.
  void StopTask();
  // Whether a task started here (the current one or one it replaced) or a
  // scan still runs: its work, its thread winding down after its final
  // value, or the delivery of its reports (ITask::IsRunning).
  bool HasRunningWork() const;
  // Waits until no task started here and no scan runs, in that sense; false
  // when `timeout` passed first. Never from a task's own thread or progress
  // callback.
  bool WaitForTasksToEnd(std::chrono::milliseconds timeout) const;
  void DeleteTask();
  void SendEndInfo(bool success, const std::string& error);
  // The failure reason for the user that task `taskId` recorded (see
  // ITask::FailureReason); empty when it recorded none or is no longer here.
  // Never from a task's progress callback itself: from what it hands on.
  std::string GetTaskFailureReason(uint64_t taskId) const;

  void setPgCallback(PgCallback callback);
  PgCallback pgCallback() const;
  void SetPgCallBack(PgCallback callback) { setPgCallback(std::move(callback)); }
  void setOsInfoBack(OsInfoCallback callback);
  OsInfoCallback osInfoBack() const;
  void setOsInstallBack(OsInstallCallback callback);
  OsInstallCallback osInstallBack() const;
  void SetOsInstallerCallbck(OsInstallCallback callback) { setOsInstallBack(std::move(callback)); }
  void setSpaceAnalysisManager(std::shared_ptr<SpaceAnalysisManager> manager);
  std::shared_ptr<SpaceAnalysisManager> spaceAnalysisManager() const;

  // Space-analysis scans, forwarded to the manager.
  bool StartTaskById(uint64_t taskId);
  void StopTaskById(uint64_t taskId);
  void ReleaseTaskById(uint64_t taskId);
  void SetPgCallbackById(uint64_t taskId, ITask::UiCallback2 callback);
  std::shared_ptr<SpaceAnalysisInfo> GetSpaceAnalysisInfoById(uint64_t taskId) const;
  std::optional<UiItem> GetDirInfoById(uint64_t taskId, uint32_t type, uint64_t index, uint32_t pos) const;

  // Parameters of the current task (ids 1 to 44 and 46 to 49), see TaskParamRouter.
  bool AddTaskParameter(PARAMTYPE id, const TaskParam& value, int64_t* errCode);
  // Id 45: the mount point of a scan, with the scanned volume's identifier.
  bool AddTaskParameterById(PARAMTYPE id, uint64_t taskId, const std::string& mountPoint,
                            const std::string& volumeIdentifier, int64_t* errCode);

  // The busy-disk registry.
  void AddTaskDisk(uint64_t taskId, const std::string& disk) { registry_.AddTaskDisk(taskId, disk); }
  void RemoveTaskDisk(uint64_t taskId) { registry_.RemoveTaskDisk(taskId); }
  bool DiskIsBusy(const std::string& disk) const { return registry_.DiskIsBusy(disk); }
  // Empty `disk`: frees every disk of the task; otherwise that one disk.
  void RemoveTaskParameterById(uint64_t taskId, const std::string& disk) {
    registry_.RemoveTaskParameterById(taskId, disk);
  }

 private:
  struct Built {
    std::shared_ptr<ITask> task;
    TaskInfoCollector collector;
  };

  // What the builders read of the module, copied under the lock.
  struct Setup {
    TaskEngines engines;
    std::shared_ptr<TaskUsageReports> reports;
    std::shared_ptr<DeviceModule> device;
    PgCallback pg;
    OsInfoCallback osInfo;
    OsInstallCallback osInstall;
  };

  Setup CurrentSetup() const;
  Built Build(TASKTYPE type) const;
  Built BuildEngineTask(TASKTYPE type) const;
  static Built BuildClone(TASKTYPE type, const Setup& setup);
  static Built BuildFat2ExFat(const Setup& setup);
  static Built BuildMacOsList(const Setup& setup);
  static Built BuildInstaller(const Setup& setup);
  static Built BuildBitLocker(const Setup& setup);
  static Built BuildDiskWipe(const Setup& setup);
  std::shared_ptr<ITask> BuildDiskTask(TASKTYPE type) const;
  std::optional<std::string> DiskOfVolume(const std::string& volume) const;
  uint64_t Now() const;

  // Guards every field below down to the registry.
  mutable std::mutex m_;
  std::shared_ptr<ITask> m_task;
  bool m_taskStarted = false;  // StartTask has started m_task
  TaskInfoCollector m_InfoCollect;
  TASKTYPE m_taskType = 0;
  std::shared_ptr<DeviceModule> m_device;
  TaskEngines engines_;
  std::shared_ptr<TaskUsageReports> reports_;
  PgCallback pgCallback_;
  OsInfoCallback osInfoBack_;
  OsInstallCallback osInstallBack_;
  std::shared_ptr<SpaceAnalysisManager> spaceAnalysisManager_;

  const DiskTaskEnvironment diskTasks_;
  const Clock clock_;
  BusyDiskRegistry registry_;
  // Its own lock. Mutable: a query lets go of the tasks that have ended.
  mutable StartedTasks<ITask> started_;
};
