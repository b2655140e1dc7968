/*
 * Builds tasks by type number, feeds them parameters, starts and stops them, and sends usage
 * reports around their run. CreateTask empties the current-task fields, builds the new task from a
 * snapshot of engines, model and callbacks, and publishes it with its collector; StartTask,
 * AddTaskParameter and SendEndInfo then work on copies of those fields. The usual pattern is to
 * lock m_, copy, unlock and only then call out, because m_ is not recursive and several helpers
 * take it themselves. Type 15 leaves this path at once: its scans live in the space-analysis
 * manager, and the ById methods reach them there.
 */
#include "LogicalLayer/TaskModule/TaskModule.h"

#include <algorithm>
#include <chrono>
#include <regex>

#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/BitLocker/BitLockerTask.h"
#include "LogicalLayer/TaskModule/BitlockerNFSTask.h"
#include "LogicalLayer/TaskModule/DiskManEject.h"
#include "LogicalLayer/TaskModule/DiskManOpen.h"
#include "LogicalLayer/TaskModule/DiskManVolumeErase.h"
#include "LogicalLayer/TaskModule/DiskManVolumeMount.h"
#include "LogicalLayer/TaskModule/DiskManVolumeOpen.h"
#include "LogicalLayer/TaskModule/DiskManVolumeRename.h"
#include "LogicalLayer/TaskModule/DiskManVolumeUnMount.h"
#include "LogicalLayer/TaskModule/DiskWipe/DiskWipe.h"
#include "LogicalLayer/TaskModule/Clone/CloneTasks.h"
#include "LogicalLayer/TaskModule/Fat2ExFat/Fat2ExFat.h"
#include "LogicalLayer/TaskModule/OsInstaller/OsInstallerTaskFactory.h"
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"

namespace {

// Decides in StartTask between ExecuteSync and Execute. Type 1 is absent although it shares its
// builder with type 0, so a disk clone goes through Execute.
bool runsOnCallersThread(TaskModule::TASKTYPE type) { return type == 0 || type == 3 || type == 4 || type == 5; }

// Wall-clock time is needed because the reports carry seconds since the epoch, which a steady
// clock does not count from. The cast drops the fraction: 12.9 s becomes 12.
uint64_t systemSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// "disk3" of "disk3s2": the whole disk a volume identifier names by itself.
std::optional<std::string> wholeDiskOfIdentifier(const std::string& volume) {
  // The whole string must match, so "disk3" and "disk3s2s1" both give "disk3", while
  // "/dev/disk3s2" and "disk3s" give nullopt. The static pattern is compiled once, on the first
  // call.
  static const std::regex pattern("^(disk[0-9]+)(s[0-9]+)*$");
  std::smatch match;
  if (!std::regex_match(volume, match, pattern)) return std::nullopt;
  return match[1].str();
}

// The engines this layer builds itself are there unless a caller gave its own.
TaskEngines withBuiltInEngines(TaskEngines engines) {
  // Each slot is filled independently, so a caller may replace one engine and keep the rest. After
  // this no factory pointer is null, and an engine counts as unavailable only when its factory
  // answers null.
  if (!engines.fat2ExFat) engines.fat2ExFat = std::make_shared<Fat2ExFatFactory>();
  if (!engines.installer) engines.installer = std::make_shared<OsInstallerTaskFactory>();
  if (!engines.clone) engines.clone = std::make_shared<CloneTasks>();
  if (!engines.bitLocker) engines.bitLocker = std::make_shared<BitLockerTaskMaker>();
  if (!engines.bitlockerNfs) engines.bitlockerNfs = std::make_shared<BitlockerNFSTaskFactory>();
  if (!engines.diskWipe) engines.diskWipe = std::make_shared<DiskWipeFactory>();
  return engines;
}

// Gives the collector as the asked sink type, or null when the variant holds another alternative,
// including the monostate of tasks without reports. Callers therefore need a single null test and
// no knowledge of what is stored.
template <typename Sink>
std::shared_ptr<Sink> collectorAs(const TaskInfoCollector& collector) {
  const auto* sink = std::get_if<std::shared_ptr<Sink>>(&collector);
  return sink ? *sink : nullptr;
}

}  // namespace

TaskModule& TaskModule::sharedInstance() {
  static TaskModule module;
  return module;
}

// Every absent part of the environment is replaced here, so reports_, spaceAnalysisManager_ and
// clock_ are usable without null checks from then on. Each initializer moves a different member of
// env, so none reads a part that was already moved away.
TaskModule::TaskModule(Environment env)
    : engines_(withBuiltInEngines(std::move(env.engines))),
      reports_(env.reports ? std::move(env.reports) : std::make_shared<TaskUsageReports>()),
      spaceAnalysisManager_(env.spaceAnalysis ? std::move(env.spaceAnalysis)
                                              : std::make_shared<SpaceAnalysisManager>()),
      diskTasks_(std::move(env.diskTasks)),
      clock_(env.clock ? std::move(env.clock) : Clock(systemSeconds)) {}

// All tasks and scans are asked to stop before the first wait, so they wind down side by side
// instead of one after the other. The waits sit in the body because the members, among them the
// registry and the callbacks, still exist there; they are destroyed only after it returns.
TaskModule::~TaskModule() {
  for (const auto& task : started_.running()) task->Stop();
  spaceAnalysisManager_->stopAll();
  started_.waitForAll();
  spaceAnalysisManager_->waitForAll();
}

// Tasks already built keep the model they were handed, while DiskOfVolume reads the new one from
// its next call on.
void TaskModule::SetDeviceModule(std::shared_ptr<DeviceModule> device) {
  std::lock_guard lock(m_);
  m_device = std::move(device);
}

// Replaces the whole set: a factory given earlier and left out now falls back to the built-in one,
// not to the earlier one.
void TaskModule::SetEngines(TaskEngines engines) {
  std::lock_guard lock(m_);
  engines_ = withBuiltInEngines(std::move(engines));
}

// Takes effect with the next CreateTask, since a collector is made when its task is built.
void TaskModule::SetUsageReports(std::shared_ptr<TaskUsageReports> reports) {
  std::lock_guard lock(m_);
  reports_ = reports ? std::move(reports) : std::make_shared<TaskUsageReports>();
}

uint64_t TaskModule::CreateTask(TASKTYPE type, int64_t* errCode) {
  OcLog::Info("create task, type:" + std::to_string(type));
  {
    std::lock_guard lock(m_);
    // The old task is dropped before the new one is built, so a failed build leaves no current
    // task and StartTask answers false. If the old task was started, started_ still holds it until
    // it has ended.
    m_task.reset();
    m_taskStarted = false;
    m_InfoCollect = std::monostate{};
    m_taskType = type;
  }
  // A scan never becomes m_task, so its id works with StartTaskById and not with StartTask.
  if (type == 15) return spaceAnalysisManager()->createScanTask();
  if (type > 16) return 0;
  // Build must run without the lock: CurrentSetup takes m_ again, and locking it twice on one
  // thread would deadlock.
  Built built = Build(type);
  if (!built.task) {
    OcLog::Info("create task, type:" + std::to_string(type) + ": the engine is not available");
    if (errCode) *errCode = kEngineUnavailable;
    return 0;
  }
  // The id is read before the task is moved into m_task, as built.task is empty afterwards.
  const uint64_t id = built.task->GetTaskId();
  std::lock_guard lock(m_);
  m_task = std::move(built.task);
  m_InfoCollect = std::move(built.collector);
  return id;
}

TaskModule::Built TaskModule::Build(TASKTYPE type) const {
  // CreateTask has already handled 15 and everything above 16, so what passes this line is 0 to 6,
  // 14 or 16. Disk tasks get an empty collector and send no usage reports.
  if (type >= 7 && type <= 13) return {BuildDiskTask(type), std::monostate{}};
  return BuildEngineTask(type);
}

std::shared_ptr<ITask> TaskModule::BuildDiskTask(TASKTYPE type) const {
  std::shared_ptr<DiskManTask> task;
  switch (type) {
    case 7: task = std::make_shared<DiskManOpen>(diskTasks_); break;
    case 8: task = std::make_shared<DiskManEject>(diskTasks_); break;
    case 9: task = std::make_shared<DiskManVolumeOpen>(diskTasks_); break;
    case 10: task = std::make_shared<DiskManVolumeMount>(diskTasks_); break;
    case 11: task = std::make_shared<DiskManVolumeUnMount>(diskTasks_); break;
    case 12: task = std::make_shared<DiskManVolumeRename>(diskTasks_); break;
    // Stands for type 13 alone, since Build lets only 7 to 13 in here. Widening that range without
    // a new case would build an erase task for the added type.
    default: task = std::make_shared<DiskManVolumeErase>(diskTasks_); break;
  }
  const Setup setup = CurrentSetup();
  task->SetUiCallabck(setup.pg);
  // The two reveal tasks neither pause nor refresh the device model.
  if (type != 7 && type != 9) task->SetDeviceModule(setup.device);
  return task;
}

// Returns one consistent copy, so a setter running during a build cannot mix old and new parts.
// The values are listed in the order of Setup's fields and must follow any change to it.
TaskModule::Setup TaskModule::CurrentSetup() const {
  std::lock_guard lock(m_);
  return {engines_, reports_, m_device, pgCallback_, osInfoBack_, osInstallBack_};
}

TaskModule::Built TaskModule::BuildEngineTask(TASKTYPE type) const {
  const Setup setup = CurrentSetup();
  switch (type) {
    case 0:
    case 1: return BuildClone(type, setup);
    case 2: return BuildFat2ExFat(setup);
    case 3: return BuildMacOsList(setup);
    case 4:
    case 5: return BuildInstaller(setup);
    case 6: return BuildBitLocker(setup);
    case 16: return BuildDiskWipe(setup);
    // A new engine type needs its own case above, otherwise it would be built as type 14.
    default:  // 14: its callback comes with StartTask, its device model as parameter 25
      return {setup.engines.bitlockerNfs ? setup.engines.bitlockerNfs->makeBitlockerNfs() : nullptr, {}};
  }
}

// The task stays in a local of its own type while it is configured and is moved into Built last,
// where it is seen only as an ITask. The other builders that make a collector work the same way;
// an empty Built tells CreateTask that there is no engine.
TaskModule::Built TaskModule::BuildClone(TASKTYPE type, const Setup& setup) {
  const auto& factory = setup.engines.clone;
  auto task = !factory ? nullptr : type == 0 ? factory->makeSystemClone() : factory->makeDiskClone();
  if (!task) return {};
  Built built{nullptr, setup.reports->makeCloneInfo()};
  task->SetDeviceModule(setup.device);
  task->SetUiCallabck(setup.pg);
  built.task = std::move(task);
  return built;
}

TaskModule::Built TaskModule::BuildFat2ExFat(const Setup& setup) {
  auto task = setup.engines.fat2ExFat ? setup.engines.fat2ExFat->makeFat2ExFat() : nullptr;
  if (!task) return {};
  Built built{nullptr, setup.reports->makeFat2ExfatInfo()};
  task->SetDeviceModule(setup.device);
  task->SetUiCallabck(setup.pg);
  built.task = std::move(task);
  return built;
}

TaskModule::Built TaskModule::BuildMacOsList(const Setup& setup) {
  auto task = setup.engines.installer ? setup.engines.installer->makeMacOsList() : nullptr;
  if (!task) return {};
  task->SetUiCallabck(setup.pg);
  // This callback is fixed when the task is created. StartTask renews only the progress callback,
  // so setOsInfoBack has to come before CreateTask; the same holds for setOsInstallBack and the
  // installer task.
  task->InitResultCallBack(setup.osInfo);
  return {std::move(task), {}};
}

TaskModule::Built TaskModule::BuildInstaller(const Setup& setup) {
  auto task = setup.engines.installer ? setup.engines.installer->makeInstaller() : nullptr;
  if (!task) return {};
  task->SetUiCallabck(setup.pg);
  task->SetDeviceModule(setup.device);
  task->setOsBundleIdCallBack(setup.osInstall);
  return {std::move(task), {}};
}

TaskModule::Built TaskModule::BuildBitLocker(const Setup& setup) {
  auto task = setup.engines.bitLocker ? setup.engines.bitLocker->makeBitLocker() : nullptr;
  if (!task) return {};
  Built built{nullptr, setup.reports->makeBitLockerInfo()};
  task->SetUiCallabck(setup.pg);
  built.task = std::move(task);
  return built;
}

TaskModule::Built TaskModule::BuildDiskWipe(const Setup& setup) {
  auto task = setup.engines.diskWipe ? setup.engines.diskWipe->makeDiskWipe() : nullptr;
  if (!task) return {};
  task->SetDeviceModule(setup.device);
  task->SetUiCallabck(setup.pg);
  return {std::move(task), {}};
}

bool TaskModule::StartTask(uint64_t taskId) {
  OcLog::Info("start task, id:" + std::to_string(taskId));
  std::unique_lock lock(m_);
  const auto task = m_task;
  // The check and the setting of m_taskStarted share one lock, so of two simultaneous calls with
  // the same id only one gets through.
  if (!task || task->GetTaskId() != taskId || m_taskStarted) return false;
  m_taskStarted = true;  // a task runs once; a later start answers false
  const TASKTYPE type = m_taskType;
  const auto collector = m_InfoCollect;
  const PgCallback pg = pgCallback_;
  // Released before anything is called out to: ExecuteSync may last as long as the whole task, and
  // a progress callback that used this module would otherwise block on m_.
  lock.unlock();

  const uint64_t now = Now();
  if (auto sink = collectorAs<CloneInfoSink>(collector); sink && (type == 0 || type == 1)) {
    sink->sendClickStartCloneInfo(now);
  }
  if (auto sink = collectorAs<Fat2ExfatInfoSink>(collector); sink && type == 2) sink->sendResultConfirmConvert(now);
  if (auto sink = collectorAs<BitLockerInfoSink>(collector); sink && type == 6) sink->sendConfirmTurnOnInfo(now);
  // Set again because the callback may have been changed, or first supplied, after CreateTask;
  // type 14 receives it only here.
  task->SetUiCallabck(pg);
  // Registered before it runs, so the destructor, HasRunningWork and the waits already know the
  // task when its work begins.
  started_.add(task);
  if (runsOnCallersThread(type)) {
    // The true that follows means the task ran, not that it succeeded; the outcome comes through
    // the progress callback.
    task->ExecuteSync();
    return true;
  }
  // A false from Execute leaves m_taskStarted set, so another attempt needs a new CreateTask.
  return task->Execute();
}

std::string TaskModule::GetTaskFailureReason(uint64_t taskId) const {
  std::shared_ptr<ITask> task;
  {
    std::lock_guard lock(m_);
    if (m_task && m_task->GetTaskId() == taskId) task = m_task;
  }
  // Finds a task that was replaced as the current one but is still held in started_. The reason
  // itself is read without m_.
  for (const auto& started : started_.all()) {
    if (!task && started->GetTaskId() == taskId) task = started;
  }
  return task ? task->FailureReason() : std::string();
}

void TaskModule::StopTask() {
  std::unique_lock lock(m_);
  const auto task = m_task;
  const auto manager = spaceAnalysisManager_;
  lock.unlock();
  OcLog::Info("stop task, id:" + std::to_string(task ? task->GetTaskId() : 0));
  // Scans are stopped whatever the current task is, even when there is none. A started task that
  // has been replaced is not reached from here.
  manager->stopAll();
  if (task) task->Stop();
}

bool TaskModule::HasRunningWork() const {
  // A zero timeout turns the wait into a plain query of the scans, made only when no started task
  // is running.
  return !started_.running().empty() || !spaceAnalysisManager()->waitUntilAllEnded(std::chrono::milliseconds(0));
}

bool TaskModule::WaitForTasksToEnd(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!started_.waitUntilAllEnded(timeout)) return false;
  // Both waits share one deadline: with a timeout of 500 ms and tasks that end after 300 ms, the
  // scans get about 200 ms. The clamp below turns an overrun into a zero wait, so scans that have
  // already ended still count as success.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return spaceAnalysisManager()->waitUntilAllEnded(std::max(left, std::chrono::milliseconds(0)));
}

void TaskModule::DeleteTask() {
  std::unique_lock lock(m_);
  const auto task = m_task;
  lock.unlock();
  OcLog::Info("delete task, id:" + std::to_string(task ? task->GetTaskId() : 0));
}

// Reports for the task created last, whose type and collector are copied together. It must come
// before the next CreateTask, which clears the collector; types other than 0, 1, 2 and 6 send
// nothing.
void TaskModule::SendEndInfo(bool success, const std::string& error) {
  OcLog::Info(std::string("send end info, ret:") + (success ? "1" : "0"));
  std::unique_lock lock(m_);
  const TASKTYPE type = m_taskType;
  const auto collector = m_InfoCollect;
  lock.unlock();
  const uint64_t now = Now();
  if (type == 0 || type == 1) {
    if (auto sink = collectorAs<CloneInfoSink>(collector)) sink->sendResultInfo(now, success, error);
  } else if (type == 2) {
    if (auto sink = collectorAs<Fat2ExfatInfoSink>(collector)) sink->sendResultInfo(now, success, error);
  } else if (type == 6) {
    if (auto sink = collectorAs<BitLockerInfoSink>(collector)) sink->sendResultInfo(now, success, error);
  }
}

void TaskModule::setPgCallback(PgCallback callback) {
  std::lock_guard lock(m_);
  pgCallback_ = std::move(callback);
}

TaskModule::PgCallback TaskModule::pgCallback() const {
  std::lock_guard lock(m_);
  return pgCallback_;
}

void TaskModule::setOsInfoBack(OsInfoCallback callback) {
  std::lock_guard lock(m_);
  osInfoBack_ = std::move(callback);
}

TaskModule::OsInfoCallback TaskModule::osInfoBack() const {
  std::lock_guard lock(m_);
  return osInfoBack_;
}

void TaskModule::setOsInstallBack(OsInstallCallback callback) {
  std::lock_guard lock(m_);
  osInstallBack_ = std::move(callback);
}

TaskModule::OsInstallCallback TaskModule::osInstallBack() const {
  std::lock_guard lock(m_);
  return osInstallBack_;
}

void TaskModule::setSpaceAnalysisManager(std::shared_ptr<SpaceAnalysisManager> manager) {
  std::lock_guard lock(m_);
  // A null manager is ignored. With the default made in the constructor this keeps
  // spaceAnalysisManager_ non-null, which the forwarding methods rely on when they dereference it
  // unchecked.
  if (manager) spaceAnalysisManager_ = std::move(manager);
}

// The returned copy keeps the manager alive through the caller's use of it, even if another thread
// replaces it meanwhile.
std::shared_ptr<SpaceAnalysisManager> TaskModule::spaceAnalysisManager() const {
  std::lock_guard lock(m_);
  return spaceAnalysisManager_;
}

bool TaskModule::StartTaskById(uint64_t taskId) { return spaceAnalysisManager()->startScanById(taskId); }

void TaskModule::StopTaskById(uint64_t taskId) { spaceAnalysisManager()->stopTaskById(taskId); }

void TaskModule::ReleaseTaskById(uint64_t taskId) { spaceAnalysisManager()->releaseTaskById(taskId); }

void TaskModule::SetPgCallbackById(uint64_t taskId, ITask::UiCallback2 callback) {
  spaceAnalysisManager()->setTaskCallback(taskId, std::move(callback));
}

std::shared_ptr<SpaceAnalysisInfo> TaskModule::GetSpaceAnalysisInfoById(uint64_t taskId) const {
  return spaceAnalysisManager()->getSpaceAnalysisInfoById(taskId);
}

std::optional<UiItem> TaskModule::GetDirInfoById(uint64_t taskId, uint32_t type, uint64_t index,
                                                 uint32_t pos) const {
  return spaceAnalysisManager()->getDirInfoById(taskId, type, index, pos);
}

bool TaskModule::AddTaskParameter(PARAMTYPE id, const TaskParam& value, int64_t* errCode) {
  // Secret parameters are masked before the log line is put together, so describe() is not even
  // called for them.
  const std::string shown = TaskParamRouter::IsSecret(id) ? "<redacted>" : value.describe();
  OcLog::Info("add param, type:" + std::to_string(id) + ", value:" + shown);
  TaskParamRouter::Target target;
  {
    std::lock_guard lock(m_);
    target.task = m_task;
    target.collector = m_InfoCollect;
  }
  // Resolves a volume through DiskOfVolume, which locks m_ itself; that is why the lock above ends
  // before Route is called. The router is a temporary of this call, so capturing this does not
  // outlive the module.
  target.diskOfVolume = [this](const std::string& volume) { return DiskOfVolume(volume); };
  target.registry = &registry_;
  return TaskParamRouter(std::move(target)).Route(id, value, errCode);
}

bool TaskModule::AddTaskParameterById(PARAMTYPE id, uint64_t taskId, const std::string& mountPoint,
                                      const std::string& volumeIdentifier, int64_t* errCode) {
  OcLog::Info("space analysis add param, type:" + std::to_string(id) + ", value:" + mountPoint);
  if (id != 45) return false;
  const auto disk = DiskOfVolume(volumeIdentifier);
  // When the disk cannot be determined, the busy check and the later registration are both skipped
  // and the scan parameter is still accepted.
  if (disk && registry_.DiskIsBusy(*disk)) {
    if (errCode) *errCode = kDiskBusy;
    return false;
  }
  // The disk is registered only after the manager has accepted the mount point, so a refusal
  // leaves no disk marked busy. For "disk3s2", resolved by its identifier, "disk3" is what gets
  // registered.
  if (!spaceAnalysisManager()->addTaskParameter(taskId, mountPoint, errCode)) return false;
  if (disk) registry_.AddTaskDisk(taskId, *disk);
  return true;
}

std::optional<std::string> TaskModule::DiskOfVolume(const std::string& volume) const {
  std::shared_ptr<DeviceModule> device;
  {
    std::lock_guard lock(m_);
    device = m_device;
  }
  if (device) {
    // An empty answer from the model counts as no answer and leads to the fallback on the
    // identifier.
    if (auto disk = device->GetDiskIdById(0, volume); disk && !disk->empty()) return disk;
  }
  // A volume the model does not hold still names its disk by its identifier.
  return wholeDiskOfIdentifier(volume);
}

uint64_t TaskModule::Now() const { return clock_(); }
