#include "FuncLayer/Task/ITask.h"

#include <atomic>
#include <cstdio>
#include <sstream>

#include "Platform/Dispatch.h"
#include "Platform/SystemLog.h"

namespace {

std::atomic<uint64_t> g_nextTaskId{1};

// The callbacks the task registers with its engine; the task is the user data.
void TaskProgressCallback(void* task, TASK_PROGRESSTYPE type, int value, unsigned int code) {
  static_cast<ITask*>(task)->SetAbsoluteValueToUi(type, value, code);
}

void TaskProgressCallback2(void* task, TASK_PROGRESSTYPE type, int value, unsigned int code, const char* text) {
  static_cast<ITask*>(task)->SetAbsoluteValueToUi2(type, value, code, text);
}

std::string CurrentThreadDescription() {
  std::ostringstream out;
  out << "thread " << std::this_thread::get_id();
  return out.str();
}

}  // namespace

ITask::ITask(std::shared_ptr<ProgressClock> clock) {
  SetTaskId();
  char line[64];
  std::snprintf(line, sizeof line, "obj address:%p", static_cast<void*>(this));
  vc::SystemLog::write(line);
  m_progress = std::make_unique<CTaskProgress>(100, std::move(clock));
  // Registered at once so that the latch works even before the interface
  // attaches its callbacks.
  m_progress->SetCallback(this, TaskProgressCallback);
  m_progress->SetCallback2(this, TaskProgressCallback2);
}

ITask::~ITask() {
  // The engine's timer ends first, so no report arrives while the task goes.
  m_progress.reset();
  {
    std::unique_lock lock(m_reportMutex);
    m_drainDone.wait(lock, [this] { return !m_draining; });
  }
  if (m_thread.joinable()) {
    // The task's own thread may hold the last reference; it ends right after.
    if (m_thread.get_id() == std::this_thread::get_id()) {
      m_thread.detach();
    } else {
      m_thread.join();
    }
  }
}

void ITask::SetTaskId() { m_taskId = g_nextTaskId.fetch_add(1); }

bool ITask::Execute() {
  vc::SystemLog::write("主线程：" + CurrentThreadDescription());
  std::shared_ptr<ITask> self = weak_from_this().lock();
  if (!self) {
    vc::SystemLog::write("Execute: the task is not owned by a shared_ptr");
    return false;
  }
  // Counted before the claim and the thread: a started task is never seen idle before it ran.
  m_activity->enter();
  if (!ClaimStart()) {
    m_activity->leave();
    return false;
  }
  m_thread = std::thread([self, activity = m_activity]() mutable {
    self->TaskFunc();
    // Maybe the last owner: the task then ends here. Only after that does
    // the thread stop counting, so whoever waits for it may let go last.
    self.reset();
    activity->leave();
  });
  return true;
}

bool ITask::ExecuteSync() {
  m_activity->enter();
  struct Ended {
    Activity& activity;
    ~Ended() { activity.leave(); }
  } ended{*m_activity};
  if (!ClaimStart()) return false;
  {
    std::lock_guard lock(m_reportMutex);
    m_isSync = true;
    m_queue = &vc::Dispatch::global();
  }
  return TaskFunc();
}

void ITask::Activity::enter() {
  std::lock_guard lock(m);
  ++holders;
}

void ITask::Activity::leave() {
  std::lock_guard lock(m);
  --holders;
  ended.notify_all();
}

std::shared_ptr<void> ITask::HoldRunning() {
  m_activity->enter();
  return std::shared_ptr<void>(nullptr, [activity = m_activity](void*) { activity->leave(); });
}

bool ITask::HasStarted() const { return m_started.load(); }

bool ITask::IsRunning() const {
  std::lock_guard lock(m_activity->m);
  return m_activity->holders > 0;
}

bool ITask::WaitUntilEnded(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_activity->m);
  return m_activity->ended.wait_for(lock, timeout, [this] { return m_activity->holders == 0; });
}

void ITask::WaitUntilEnded() const {
  std::unique_lock lock(m_activity->m);
  m_activity->ended.wait(lock, [this] { return m_activity->holders == 0; });
}

// A second start would run the work twice on the same fields and let only
// one of the two final values through the latch.
bool ITask::ClaimStart() {
  if (!m_started.exchange(true)) return true;
  vc::SystemLog::write("Execute: the task has already been started");
  return false;
}

void ITask::SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned int code) {
  m_progress->SetAbsoluteValue(type, value, code);
}

void ITask::SetStageValue(TASK_PROGRESSTYPE, unsigned int, unsigned int, int value, unsigned int code) {
  m_progress->SetStageValue(value, code);
}

void ITask::SetUiCallabck(UiCallback callback) {
  std::lock_guard lock(m_reportMutex);
  m_uiCallback = std::move(callback);
}

void ITask::SetUiCallback2(UiCallback2 callback) {
  std::lock_guard lock(m_reportMutex);
  m_uiCallback2 = std::move(callback);
}

void ITask::SetAbsoluteValueToUi(TASK_PROGRESSTYPE type, int32_t value, uint32_t code) {
  std::lock_guard lock(m_reportMutex);
  if (!PassLatchLocked(value)) return;
  DeliverLocked(Report{type, value, code, std::nullopt});
}

void ITask::SetAbsoluteValueToUi2(TASK_PROGRESSTYPE type, int32_t value, uint32_t code, const char* info) {
  std::lock_guard lock(m_reportMutex);
  if (!PassLatchLocked(value)) return;
  DeliverLocked(Report{type, value, code, std::string(info ? info : "")});
}

void ITask::SetFailureReason(std::string reason) {
  std::lock_guard lock(m_reasonMutex);
  m_failureReason = std::move(reason);
}

std::string ITask::FailureReason() const {
  std::lock_guard lock(m_reasonMutex);
  return m_failureReason;
}

// Test and set in one step under the report mutex: nothing passes after the
// first final value, whichever thread sends it.
bool ITask::PassLatchLocked(int32_t value) {
  if (m_flag) return false;
  if (value == 100 || value < 0) m_flag = true;
  return true;
}

void ITask::DeliverLocked(Report report) {
  if (m_isSync) {
    // One delivery job at a time keeps the reports in latch order.
    m_pending.push_back(std::move(report));
    if (m_draining) return;
    m_draining = true;
    std::shared_ptr<ITask> self = weak_from_this().lock();
    m_activity->enter();
    m_queue->async([this, self, activity = m_activity]() mutable {
      DrainReports();
      self.reset();  // as Execute's thread: counted until it has let go
      activity->leave();
    });
    return;
  }
  Call(report, m_uiCallback, m_uiCallback2);
}

void ITask::Call(const Report& report, const UiCallback& callback, const UiCallback2& callback2) const {
  if (report.info) {
    if (callback2) callback2(report.type, m_taskId, report.value, report.code, report.info->c_str());
  } else if (callback) {
    callback(report.type, m_taskId, report.value, report.code);
  }
}

void ITask::DrainReports() {
  std::unique_lock lock(m_reportMutex);
  while (!m_pending.empty()) {
    Report report = std::move(m_pending.front());
    m_pending.pop_front();
    // The callback attached when the report runs is the one that gets it.
    UiCallback callback = m_uiCallback;
    UiCallback2 callback2 = m_uiCallback2;
    lock.unlock();
    Call(report, callback, callback2);
    lock.lock();
  }
  m_draining = false;
  m_drainDone.notify_all();
}
