// ITask: the base of every long operation.
//
// Gives a task its id, its progress engine (m_progress, full scale 100), two
// ways to run TaskFunc (Execute: a thread of its own; ExecuteSync: the calling
// thread) and the road from the engine to the interface's callbacks, with an
// end latch: the first report of 100 or of a negative value is the last one
// that reaches the interface; everything after it is dropped.
//
// Ownership: tasks are owned by std::shared_ptr. Execute needs that (its thread
// holds the task until TaskFunc returns); reports queued by ExecuteSync hold it
// too until they have run. An owner that holds the task until IsRunning
// answers false is its last owner: the task is then never destroyed on one of
// its own threads, and nothing of it runs any more (see StartedTasks).
//
// Threads: reports may come from any thread (the task's, an engine's, the
// engine's timer). Without ExecuteSync the interface callback runs on the
// reporting thread; after ExecuteSync every report is delivered on the global
// pool, one at a time and in the order it was latched. A report from the
// engine reaches the interface callback with the engine's mutex held, and a
// direct report also with the task's report lock: the callback must hand the
// report on and never call back into the task or its engine.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "FuncLayer/Task/CTaskProgress.h"

namespace vc {
class Queue;
}

class ITask : public std::enable_shared_from_this<ITask> {
 public:
  // (progress type, task id, value widened with its sign, step code)
  using UiCallback = std::function<void(TASK_PROGRESSTYPE type, uint64_t taskId, int64_t value, uint32_t code)>;
  using UiCallback2 = std::function<void(TASK_PROGRESSTYPE type, uint64_t taskId, int64_t value,
                                         uint32_t code, const char* info)>;

  // `clock` null: the system clock for the engine's throttle and timer.
  explicit ITask(std::shared_ptr<ProgressClock> clock = nullptr);
  virtual ~ITask();
  ITask(const ITask&) = delete;
  ITask& operator=(const ITask&) = delete;

  // A new id, unique among all tasks of the process; 0 is never used.
  void SetTaskId();
  uint64_t GetTaskId() const { return m_taskId; }

  virtual bool TaskFunc() { return true; }
  virtual void Stop() {}

  // A task runs once: the first Execute or ExecuteSync starts it, every later
  // one answers false and runs nothing, whichever thread calls.
  // Starts TaskFunc on a new thread and returns true at once; false (and
  // nothing started) when the task is not owned by a std::shared_ptr.
  bool Execute();
  // Runs TaskFunc on the calling thread and returns its result.
  bool ExecuteSync();

  // Whether a start was accepted; from then on IsRunning tells whether it ended.
  bool HasStarted() const;
  // Whether the task is still at work: its TaskFunc runs (through Execute or
  // ExecuteSync), the thread Execute started has not yet let go of the task,
  // reports queued by ExecuteSync are still being delivered, or a hold from
  // HoldRunning is still kept.
  bool IsRunning() const;
  // Waits until IsRunning answers false (at once when it does); false when
  // `timeout` passed first. The second form waits as long as that takes.
  // Any thread but the task's own.
  bool WaitUntilEnded(std::chrono::milliseconds timeout) const;
  void WaitUntilEnded() const;

  void SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned int code);
  // Only value and code are used; a stage is begun on the engine with SetStage.
  void SetStageValue(TASK_PROGRESSTYPE type, unsigned int start, unsigned int end, int value, unsigned int code);

  void SetUiCallabck(UiCallback callback);
  void SetUiCallback2(UiCallback2 callback);

  // Pass one report on to the interface, through the end latch.
  void SetAbsoluteValueToUi(TASK_PROGRESSTYPE type, int32_t value, uint32_t code);
  void SetAbsoluteValueToUi2(TASK_PROGRESSTYPE type, int32_t value, uint32_t code, const char* info);

  // Why the task failed, in words meant for the user, where its code alone
  // does not say (a program root refused to run, and why). Recorded before
  // the failure's value is reported; empty when there is none. Any thread;
  // safe to read from a progress callback's follow-up on another thread.
  void SetFailureReason(std::string reason);
  std::string FailureReason() const;

 protected:
  // Task classes and the engines they drive report through it directly.
  std::unique_ptr<CTaskProgress> m_progress;

  // Counts the task as running until the returned hold is destroyed, on any
  // thread: for work that TaskFunc hands on to a thread of an engine's own.
  std::shared_ptr<void> HoldRunning();

 private:
  struct Report {
    TASK_PROGRESSTYPE type;
    int64_t value;
    uint32_t code;
    std::optional<std::string> info;  // present: for the text callback
  };

  bool ClaimStart();
  bool PassLatchLocked(int32_t value);
  void DeliverLocked(Report report);
  void Call(const Report& report, const UiCallback& callback, const UiCallback2& callback2) const;
  void DrainReports();

  uint64_t m_taskId = 0;
  std::atomic<bool> m_started{false};  // set by the first Execute or ExecuteSync
  std::thread m_thread;                // written once, by the Execute that started the task

  // What keeps the task running: a TaskFunc under way, Execute's thread, a
  // queued delivery of reports, a hold. Shared with those that hold it, so
  // each leaves only after its last touch of the task (the thread and the
  // delivery once they have dropped their reference).
  struct Activity {
    std::mutex m;
    std::condition_variable ended;
    int holders = 0;  // guarded by m
    void enter();
    void leave();
  };
  const std::shared_ptr<Activity> m_activity = std::make_shared<Activity>();

  // Guarded by m_reportMutex: the callbacks, the latch and the queued reports.
  std::mutex m_reportMutex;
  std::condition_variable m_drainDone;
  UiCallback m_uiCallback;
  UiCallback2 m_uiCallback2;
  bool m_isSync = false;
  vc::Queue* m_queue = nullptr;
  bool m_flag = false;  // the end latch
  std::deque<Report> m_pending;
  bool m_draining = false;  // a job that delivers m_pending is queued or running

  mutable std::mutex m_reasonMutex;  // guards m_failureReason alone
  std::string m_failureReason;
};
