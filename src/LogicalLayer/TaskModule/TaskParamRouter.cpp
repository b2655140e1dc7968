#include "LogicalLayer/TaskModule/TaskParamRouter.h"

#include "LogicalLayer/TaskModule/ParameterTask.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"

namespace {

// The disk a device path or identifier names: its last path component, so
// "/dev/disk2" and "disk2" both name disk2.
std::string lastPathComponent(const std::string& text) {
  const auto slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

template <typename Sink>
std::shared_ptr<Sink> collectorAs(const TaskInfoCollector& collector) {
  const auto* sink = std::get_if<std::shared_ptr<Sink>>(&collector);
  return sink ? *sink : nullptr;
}

}  // namespace

bool TaskParamRouter::IsSecret(int32_t id) {
  switch (id) {
    case 12: case 13: case 15: case 16:  // BitLocker password and recovery key, to use or to verify
    case 22: case 23:                    // the same for the NTFS write service
    case 33: case 43:                    // mount and erase passwords
      return true;
    default:
      return false;
  }
}

std::optional<TaskParamRouter::Keyed> TaskParamRouter::KeyedRoute(int32_t id) {
  switch (id) {
    case 1: return Keyed{0, DiskOf::Path};   // disk clone: source
    case 2: return Keyed{1, DiskOf::Path};   // disk clone: target
    case 3: return Keyed{2, DiskOf::None};   // disk clone: sector by sector
    case 5: return Keyed{0, DiskOf::Path};   // system clone: source
    case 6: return Keyed{1, DiskOf::Path};   // system clone: target
    case 7: return Keyed{1, DiskOf::None};   // installer: road
    case 8: return Keyed{2, DiskOf::None};   // installer: product
    case 9: return Keyed{3, DiskOf::None};   // installer: local package
    case 10: return Keyed{4, DiskOf::Path};  // installer: USB disk
    case 11: case 12: case 13: case 14: case 15: case 16:  // BitLocker
      return Keyed{id - 11, DiskOf::None};
    case 27: return Keyed{0, DiskOf::None};    // open disk: mount points
    case 28: return Keyed{0, DiskOf::Path};    // eject: disk
    case 29: return Keyed{1, DiskOf::None};    // eject: its volumes
    case 30: return Keyed{0, DiskOf::None};    // open volume: mount point
    case 31: return Keyed{0, DiskOf::Volume};  // mount
    case 32: case 33: return Keyed{id - 31, DiskOf::None};
    case 34: return Keyed{0, DiskOf::Volume};  // unmount
    case 35: return Keyed{1, DiskOf::None};
    case 36: return Keyed{0, DiskOf::Volume};  // rename
    case 37: case 38: return Keyed{id - 36, DiskOf::None};
    case 39: return Keyed{0, DiskOf::Volume};  // erase
    case 40: case 41: case 42: case 43: case 44: return Keyed{id - 39, DiskOf::None};
    case 46: return Keyed{0, DiskOf::Volume};  // wipe: disk or volume
    case 47: return Keyed{1, DiskOf::None};    // wipe: method
    case 48: return Keyed{2, DiskOf::None};    // wipe: the free space only
    case 49: return Keyed{5, DiskOf::None};    // installer: the medium the user confirmed
    default: return std::nullopt;
  }
}

bool TaskParamRouter::Route(int32_t id, const TaskParam& value, int64_t* errCode) const {
  if (id == 4) return RouteFat2ExFat(value, errCode);
  if (id >= 18 && id <= 26) {
    RouteNfsSetter(id, value);
    return false;
  }
  const auto route = KeyedRoute(id);
  return route && RouteKeyed(id, *route, value, errCode);
}

std::optional<std::string> TaskParamRouter::DiskNamed(DiskOf kind, const TaskParam& value) const {
  const auto* text = value.text();
  if (kind == DiskOf::None || !text) return std::nullopt;
  auto disk = kind == DiskOf::Path ? std::optional(lastPathComponent(*text)) : target_.diskOfVolume(*text);
  if (disk && disk->empty()) return std::nullopt;
  return disk;
}

bool TaskParamRouter::RouteKeyed(int32_t id, Keyed route, const TaskParam& value, int64_t* errCode) const {
  const auto disk = DiskNamed(route.disk, value);
  if (disk && target_.registry->DiskIsBusy(*disk)) {
    if (errCode) *errCode = kDiskBusy;
    return false;
  }
  ReportBefore(id, value);
  const auto task = std::dynamic_pointer_cast<ParameterTask>(target_.task);
  int64_t code = 0;
  const bool accepted = task && task->AddParameters(route.key, value, &code);
  if (code != 0 && errCode) *errCode = code;
  ReportAfter(id, code);
  if (accepted && disk) target_.registry->AddTaskDisk(TaskId(), *disk);
  return accepted;
}

bool TaskParamRouter::RouteFat2ExFat(const TaskParam& value, int64_t* errCode) const {
  const std::string path = value.text() ? *value.text() : std::string();
  // The value is "/dev/" and the volume identifier.
  const std::string volume = path.size() > 5 ? path.substr(5) : std::string();
  const auto disk = volume.empty() ? std::nullopt : target_.diskOfVolume(volume);
  if (disk && !disk->empty() && target_.registry->DiskIsBusy(*disk)) {
    if (errCode) *errCode = kDiskBusy;
    return false;
  }
  if (auto sink = collectorAs<Fat2ExfatInfoSink>(target_.collector)) sink->setTaskVolume(path);
  const auto task = std::dynamic_pointer_cast<Fat2ExFatTaskPort>(target_.task);
  int64_t code = 0;
  const bool accepted = task && task->AddParameters(path, &code);
  if (code != 0 && errCode) *errCode = code;
  if (accepted && disk && !disk->empty()) target_.registry->AddTaskDisk(TaskId(), *disk);
  return accepted;
}

void TaskParamRouter::RouteNfsSetter(int32_t id, const TaskParam& value) const {
  const auto task = std::dynamic_pointer_cast<BitlockerNfsTaskPort>(target_.task);
  if (!task) return;
  if (id == 25) return task->setDeviceModule(value.device());
  if (id == 26) {
    if (const auto mount = value.flag()) task->setIsMount(*mount);
    return;
  }
  const std::string text = value.optionalText().value_or("");
  switch (id) {
    case 18: return task->setVolumeIdentifer(text);
    case 19: return task->setVolume(text);
    case 20: return task->setPhyDiskIdentifer(text);
    case 21: return task->setPhyDiskName(text);
    case 22: return task->setPassword(text);
    case 23: return task->setRecoveryPassword(text);
    case 24: return task->setBEKFile(text);
    default: return;
  }
}

void TaskParamRouter::ReportBefore(int32_t id, const TaskParam& value) const {
  const std::string text = value.optionalText().value_or("");
  if (auto clone = collectorAs<CloneInfoSink>(target_.collector)) {
    if (id == 1 || id == 5) clone->sendClickSelectSourceDiskInfo(text, id == 5);
    if (id == 2 || id == 6) clone->sendClickSelectTargetDiskInfo(text);
    if (id == 3 && value.flag()) clone->setClone_mode(*value.flag() ? "as_source" : "smart");
  }
  if (auto bitLocker = collectorAs<BitLockerInfoSink>(target_.collector); bitLocker && id == 11) {
    bitLocker->setVolume(text);
  }
}

void TaskParamRouter::ReportAfter(int32_t id, int64_t code) const {
  auto bitLocker = collectorAs<BitLockerInfoSink>(target_.collector);
  if (!bitLocker || code >= 0) return;
  if (id == 15) {
    bitLocker->addPasswordRetryTimes();
    bitLocker->sendCheckPasswordErrorInfo();
  }
  if (id == 16) {
    bitLocker->addRecoveryKeyRetryTimes();
    bitLocker->sendCheckRecoveryKeyErrorInfo();
  }
}
