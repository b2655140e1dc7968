// CCallBackOperate: the one road from the conversion engine to its task.
//
// The engine reports progress as child operations that each fill a fixed
// share of the task's range, reports failures as task error codes, and polls
// for a user's cancel. Every call returns at once.
//
// A refusal of the volume carries its words too: what the engine found, for
// the task to pass on with the failure so that the user reads it.
//
// Threads: the engine calls everything on its worker thread; UserCancel may
// come from any thread (the cancel flag is the only shared state).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "FuncLayer/Task/CTaskProgress.h"

class CCallBackOperate {
 public:
  static constexpr unsigned kCancelled = 1223;
  // The progress type of every engine report.
  static constexpr TASK_PROGRESSTYPE kEngineProgress = static_cast<TASK_PROGRESSTYPE>(0);

  // `progress` is not owned; null drops every report. `scale`: percent of the
  // task's range this bridge fills (a task that reports its own final 100
  // passes 99, so the engine can never end the task by itself).
  CCallBackOperate(CTaskProgress* progress, unsigned scale);
  ~CCallBackOperate();
  CCallBackOperate(const CCallBackOperate&) = delete;
  CCallBackOperate& operator=(const CCallBackOperate&) = delete;

  void StartChildOperation(unsigned step, unsigned share, unsigned reserved = 0);
  int SetCurChildOperationValue(unsigned percent);
  int EndCurChildOperation();
  void SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned code);
  // The negated task error code, with code 0; also after a final 100.
  void SetError(uint32_t code);

  void UserCancel() { m_cancelled.store(true, std::memory_order_relaxed); }
  // kCancelled after a cancel while cancelling is enabled, else 0.
  unsigned DoMessageLoop() const;
  // Off: later cancels no longer reach the engine (the last write runs to its end).
  void SetEnableUserCancel(bool enable) { m_cancelEnabled.store(enable, std::memory_order_relaxed); }

  // What the engine found when it refused the volume, in words meant for
  // the user ("the volume has one FAT, ..."). The first refusal stands: it
  // is the one whose result ends the run. Empty when none was given.
  void SetRefusal(std::string found) {
    if (m_refusal.empty()) m_refusal = std::move(found);
  }
  const std::string& Refusal() const { return m_refusal; }

  bool IsFinished() const { return m_finished; }
  unsigned CurrentStep() const { return m_childStep; }

 private:
  CTaskProgress* m_taskProgress;
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_cancelEnabled{true};
  bool m_finished = false;
  unsigned m_scale;
  unsigned m_childShare = 0;
  unsigned m_completed = 0;
  unsigned m_childStep = 0;
  std::string m_refusal;
};
