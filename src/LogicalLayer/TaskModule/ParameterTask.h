// ParameterTask: a task that TaskModule configures with keyed parameters and,
// for the kinds that use it, the device model.
//
// Threads: TaskModule calls both operations on the interface's thread before
// the task starts; they are not called while TaskFunc runs.
#pragma once

#include <cstdint>
#include <memory>

#include "FuncLayer/Task/ITask.h"
#include "LogicalLayer/TaskModule/TaskParam.h"

class DeviceModule;

class ParameterTask : public ITask {
 public:
  using ITask::ITask;

  // Stores the value of `key`. False when the task refuses the value; it then
  // writes its own negative code to *errCode (when given). A key the task
  // does not know is ignored with true.
  virtual bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) = 0;
  // The device model the task pauses, queries and refreshes; null: none.
  virtual void SetDeviceModule(std::shared_ptr<DeviceModule> device) { (void)device; }
};
