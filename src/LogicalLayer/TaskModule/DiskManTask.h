// DiskManTask: the base of the disk and volume tasks (open a disk's volumes,
// eject, open a volume, mount, unmount, rename, erase).
//
// Every task ends with exactly one final value of progress type 1, code 0:
// 100 or its negative failure code. TaskFunc is sealed here so that no road
// through a task, an unexpected exception included, can end without that
// value; a task supplies Run, which does the work and answers the value.
//
// The five tasks that change a disk pause the device monitor for the time of
// the command and of the cache refresh (MonitorPause), resume it, and wait
// the settle time before the final value, so the monitor has seen the change
// when the interface hears of the end. None of them can be stopped.
//
// Ownership: owned by std::shared_ptr (ITask::Execute); the device model is
// shared with the application. Threads: parameters and the device model are
// set before the start; Run runs once, on the task's own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LogicalLayer/TaskModule/DiskTaskEnvironment.h"
#include "LogicalLayer/TaskModule/ParameterTask.h"

class DeviceModule;

class DiskManTask : public ParameterTask {
 public:
  // Failure codes as reported (0xFEF8FFxx read as unsigned 32-bit).
  static constexpr int32_t kNoMountPoint = -0x1070001;
  static constexpr int32_t kEjectFailed = -0x1070002;
  static constexpr int32_t kMountFailed = -0x1070013;
  static constexpr int32_t kUnmountFailed = -0x1070014;
  static constexpr int32_t kRenameFailed = -0x1070015;
  static constexpr int32_t kEraseFailed = -0x1070016;
  static constexpr int32_t kFatNameRefused = -0x1070017;
  // The file viewer did not open a volume: it failed, or there is none.
  static constexpr int32_t kOpenFailed = -0x1070018;
  static constexpr int32_t kNoOpener = -0x1070019;
  static constexpr int32_t kSuccess = 100;

  explicit DiskManTask(DiskTaskEnvironment env, int32_t failureCode);

  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override { m_deviceModule = std::move(device); }
  bool TaskFunc() final;

 protected:
  struct Outcome {
    int32_t value;
    bool settle;        // wait the settle time before reporting
    bool result = true;  // what TaskFunc answers (nothing reads it)
  };
  static Outcome Settled(bool ok, int32_t failureCode) { return {ok ? kSuccess : failureCode, true}; }

  // Pauses the monitor for its lifetime, when a device model is set.
  class MonitorPause {
   public:
    explicit MonitorPause(std::shared_ptr<DeviceModule> device);
    ~MonitorPause();
    MonitorPause(const MonitorPause&) = delete;
    MonitorPause& operator=(const MonitorPause&) = delete;

   private:
    std::shared_ptr<DeviceModule> device_;
  };

  // A file or folder exists at `path` (links followed).
  static bool PathExists(const std::string& path);

  // The work, on the task's thread.
  virtual Outcome Run() = 0;

  // Reads the volume's (or whole disk's) fresh record and hands it to the
  // device model as operation `op`; nothing without a device model or record.
  void RefreshVolume(int32_t op, const std::string& identifier) const;
  void RefreshDisk(int32_t op, const std::string& diskIdentifier) const;

  const DiskTaskEnvironment m_env;
  std::shared_ptr<DeviceModule> m_deviceModule;

 private:
  const int32_t m_failureCode;
};
