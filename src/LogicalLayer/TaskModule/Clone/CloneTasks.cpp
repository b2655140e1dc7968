#include "LogicalLayer/TaskModule/Clone/CloneTasks.h"

#include "LogicalLayer/TaskModule/Clone/DiskClone.h"

std::shared_ptr<ParameterTask> CloneTasks::makeSystemClone() { return nullptr; }

std::shared_ptr<ParameterTask> CloneTasks::makeDiskClone() { return std::make_shared<DiskClone>(env_); }
