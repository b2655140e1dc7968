/*
 * Wraps a task's Run so that a returned value and a caught exception lead to the same closing
 * steps: an optional settle wait, then the final progress report. The refresh helpers read a
 * record through a newly made enumerator and pass it to the device model; tasks call them inside
 * Run while their MonitorPause is still alive.
 */
#include "LogicalLayer/TaskModule/DiskManTask.h"

#include <exception>
#include <filesystem>

#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"

namespace {

constexpr int32_t kDevTypeVolume = 0;
constexpr int32_t kDevTypeDisk = 2;

}  // namespace

DiskManTask::DiskManTask(DiskTaskEnvironment env, int32_t failureCode)
    : m_env(std::move(env)), m_failureCode(failureCode) {}

bool DiskManTask::TaskFunc() {
  // Stands when Run throws: the task's own failure code, with the settle wait, since the command
  // may already have changed the disk.
  Outcome outcome{m_failureCode, true};
  try {
    outcome = Run();
  } catch (const std::exception& e) {
    OcLog::Error(std::string("disk task failed: ") + e.what());
  } catch (...) {
    OcLog::Error("disk task failed");
  }
  if (outcome.settle) m_env.Sleep(m_env.settle);
  m_progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, outcome.value, 0);
  return outcome.result;
}

DiskManTask::MonitorPause::MonitorPause(std::shared_ptr<DeviceModule> device) : device_(std::move(device)) {
  if (device_) device_->PauseDevMonitor();
}

DiskManTask::MonitorPause::~MonitorPause() {
  if (device_) device_->ResumeDevMonitor();
}

bool DiskManTask::PathExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload answers false instead of throwing when the path cannot be examined.
  return !path.empty() && std::filesystem::exists(path, ec);
}

void DiskManTask::RefreshVolume(int32_t op, const std::string& identifier) const {
  if (!m_deviceModule) return;
  // The cast gives null for a record of another type as well as for none; either way the cache
  // stays as it was.
  auto volume = std::dynamic_pointer_cast<TwkVolumeEntry>(m_env.MakeDiskDevice()->getAnDiskInfo(identifier));
  if (volume) m_deviceModule->UpdateLocalCache(op, kDevTypeVolume, volume);
}

void DiskManTask::RefreshDisk(int32_t op, const std::string& diskIdentifier) const {
  if (!m_deviceModule) return;
  auto disk = m_env.MakeDiskDevice()->getAnPhyDiskByPhyDiskIdentifer(diskIdentifier);
  if (disk) m_deviceModule->UpdateLocalCache(op, kDevTypeDisk, disk);
}
