#include "LogicalLayer/TaskModule/Clone/CloneTasks.h"

#include "LogicalLayer/TaskModule/Clone/DiskClone.h"
#include "LogicalLayer/TaskModule/Clone/MacOsClone.h"

std::shared_ptr<ParameterTask> CloneTasks::makeSystemClone() { return std::make_shared<MacOsClone>(env_); }

std::shared_ptr<ParameterTask> CloneTasks::makeDiskClone() { return std::make_shared<DiskClone>(env_); }
