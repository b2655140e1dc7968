// TaskProgressRecord: the installer operations' view of a task's progress
// record. Holds the task weakly: a value that arrives after the task is gone
// goes nowhere. Every value is progress type 1. A failure's reason for the
// user goes to the task's record of it.
#pragma once

#include <memory>

#include "FuncLayer/LibOsInstaller/InstallerProgressRecord.h"
#include "FuncLayer/Task/ITask.h"

namespace TaskProgressRecord {

inline InstallerProgressRecord of(ITask& task) {
  std::weak_ptr<ITask> weak = task.weak_from_this();
  return [weak](int32_t value, uint32_t stage) {
    if (auto t = weak.lock()) t->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, stage);
  };
}

inline InstallerFailureReason reasonOf(ITask& task) {
  std::weak_ptr<ITask> weak = task.weak_from_this();
  return [weak](const std::string& reason) {
    if (auto t = weak.lock()) t->SetFailureReason(reason);
  };
}

}  // namespace TaskProgressRecord
