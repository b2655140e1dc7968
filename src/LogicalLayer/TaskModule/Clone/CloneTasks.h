// CloneTasks: the factory of the two clone tasks, type 0 (MacOsClone, the
// system clone) and type 1 (DiskClone), each made with the factory's
// environment.
//
// Threads: the factory is called on the thread that creates a task.
#pragma once

#include <memory>

#include "LogicalLayer/TaskModule/Clone/CloneTaskEnvironment.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"

class CloneTasks : public CloneTaskFactory {
 public:
  explicit CloneTasks(CloneTaskEnvironment env = {}) : env_(std::move(env)) {}
  std::shared_ptr<ParameterTask> makeSystemClone() override;
  std::shared_ptr<ParameterTask> makeDiskClone() override;

 private:
  const CloneTaskEnvironment env_;
};
