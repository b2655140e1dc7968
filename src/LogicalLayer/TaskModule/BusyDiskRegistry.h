// BusyDiskRegistry: which disks the tasks use, so that two operations never
// work on one disk at the same time.
//
// A map from task id to the ordered list of the whole-disk identifiers
// ("disk2") that the task took. A disk is busy while any list holds it; an
// emptied list stays and makes nothing busy. The registry never frees a disk
// by itself: the interface releases a task's disks when the task has ended.
//
// Threads: every operation may be called from any thread; one lock guards the
// map and is held only inside these operations. A test and a later
// registration are two holds of the lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class BusyDiskRegistry {
 public:
  // Appends the disk to the task's list (the same disk may appear twice).
  void AddTaskDisk(uint64_t taskId, const std::string& disk);
  // Drops the task's entry.
  void RemoveTaskDisk(uint64_t taskId);
  // Exact, case-sensitive comparison with every entry of every task.
  bool DiskIsBusy(const std::string& disk) const;
  // Empty `disk`: drops the task's entry; otherwise removes every entry equal
  // to it from the task's list.
  void RemoveTaskParameterById(uint64_t taskId, const std::string& disk);

 private:
  mutable std::mutex _pLock;  // guards taskDiskDict
  std::map<uint64_t, std::vector<std::string>> taskDiskDict;
};
