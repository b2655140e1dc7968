#include "LogicalLayer/TaskModule/BusyDiskRegistry.h"

#include <algorithm>

void BusyDiskRegistry::AddTaskDisk(uint64_t taskId, const std::string& disk) {
  std::lock_guard lock(_pLock);
  taskDiskDict[taskId].push_back(disk);
}

void BusyDiskRegistry::RemoveTaskDisk(uint64_t taskId) {
  std::lock_guard lock(_pLock);
  taskDiskDict.erase(taskId);
}

bool BusyDiskRegistry::DiskIsBusy(const std::string& disk) const {
  std::lock_guard lock(_pLock);
  return std::any_of(taskDiskDict.begin(), taskDiskDict.end(), [&](const auto& entry) {
    return std::find(entry.second.begin(), entry.second.end(), disk) != entry.second.end();
  });
}

void BusyDiskRegistry::RemoveTaskParameterById(uint64_t taskId, const std::string& disk) {
  std::lock_guard lock(_pLock);
  if (disk.empty()) {
    taskDiskDict.erase(taskId);
    return;
  }
  auto it = taskDiskDict.find(taskId);
  if (it == taskDiskDict.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), disk), list.end());
}
