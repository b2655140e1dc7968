// TaskParamRouter: turns one numbered parameter of the interface into what
// the current task, the usage statistics and the busy-disk registry receive.
//
// Ids 1 to 16, 27 to 44 and 46 to 49 become keyed AddParameters calls on the current
// task (whatever its type: ids are not matched to types); id 4 goes to the
// FAT-to-exFAT task's own AddParameters; ids 18 to 26 become setters of the
// BitLocker task of the NTFS write service and answer false; id 17 and any
// other id do nothing and answer false.
//
// Parameters that name a disk are tested against the registry first: a busy
// disk is refused with kDiskBusy, nothing handed on and no usage report
// sent; a disk the task accepted is registered under the task's id. These
// are the clone, installer and conversion disks, and the disks that the
// eject, mount, unmount, rename, erase and wipe tasks change: a volume
// counts as its whole disk.
//
// The error code out is written only on failure.
//
// Threads: used by TaskModule on the thread that configures the task.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FuncLayer/Task/ITask.h"
#include "LogicalLayer/TaskModule/BusyDiskRegistry.h"
#include "LogicalLayer/TaskModule/TaskParam.h"
#include "LogicalLayer/TaskModule/TaskUsageReports.h"

class TaskParamRouter {
 public:
  static constexpr int64_t kDiskBusy = -0x1090001;  // 0xFEF6FFFF: a task uses the disk

  // The whole disk that holds a volume, or nothing.
  using DiskOfVolume = std::function<std::optional<std::string>(const std::string& volume)>;

  struct Target {
    std::shared_ptr<ITask> task;  // the current task; null: none
    TaskInfoCollector collector;
    DiskOfVolume diskOfVolume;
    BusyDiskRegistry* registry = nullptr;  // never null
  };

  explicit TaskParamRouter(Target target) : target_(std::move(target)) {}

  bool Route(int32_t id, const TaskParam& value, int64_t* errCode) const;

  // Passwords and recovery keys: their values never reach the log.
  static bool IsSecret(int32_t id);

 private:
  enum class DiskOf { None, Path, Volume };
  struct Keyed {
    int32_t key;
    DiskOf disk;
  };

  static std::optional<Keyed> KeyedRoute(int32_t id);
  std::optional<std::string> DiskNamed(DiskOf kind, const TaskParam& value) const;
  bool RouteKeyed(int32_t id, Keyed route, const TaskParam& value, int64_t* errCode) const;
  bool RouteFat2ExFat(const TaskParam& value, int64_t* errCode) const;
  void RouteNfsSetter(int32_t id, const TaskParam& value) const;
  void ReportBefore(int32_t id, const TaskParam& value) const;
  void ReportAfter(int32_t id, int64_t code) const;
  uint64_t TaskId() const { return target_.task ? target_.task->GetTaskId() : 0; }

  Target target_;
};
