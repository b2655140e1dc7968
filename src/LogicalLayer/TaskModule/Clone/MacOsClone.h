// MacOsClone: the task that clones the running system onto another disk
// (task type 0).
//
// Parameters (keys of AddParameters): 0 the source disk as "/dev/diskN"
// (it must hold a macOS system), 1 the target disk (present, at least as
// large as the source's used bytes, no volume served by the NTFS write
// service, a stable device). The source must come before the target.
//
// TaskFunc starts the system clone engine (OsClone) and returns at once; the
// engine carries the clone on its own thread and reports the final value. The
// task counts as running (ITask::IsRunning) until that thread has ended.
//
// Ownership: owned by std::shared_ptr; the engine lives as long as the task.
// Threads: parameters before the start; TaskFunc on the caller's thread
// (ExecuteSync); Stop from any thread (the engine pointer is guarded by
// m_engineLock).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "LogicalLayer/TaskModule/Clone/CloneTaskEnvironment.h"
#include "LogicalLayer/TaskModule/ParameterTask.h"

class DeviceModule;
class OsClone;

class MacOsClone : public ParameterTask {
 public:
  static constexpr int32_t kNoMacOs = -0x1040001;         // 0xFEFBFFFF
  static constexpr int32_t kNoSource = -0x1040002;        // 0xFEFBFFFE
  static constexpr int32_t kNoTarget = -0x1040003;        // 0xFEFBFFFD
  static constexpr int32_t kTargetTooSmall = -0x1040004;  // 0xFEFBFFFC
  static constexpr int32_t kTargetNfs = -0x104000D;       // 0xFEFBFFF3
  static constexpr int32_t kNotStable = -0x104000C;       // 0xFEFBFFF4

  explicit MacOsClone(CloneTaskEnvironment env = {});
  ~MacOsClone() override;

  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override { m_deviceModule = std::move(device); }
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;
  bool VerifySrc(const std::string& devicePath, int64_t* errCode);
  bool VerifyTgt(const std::string& devicePath, int64_t* errCode);
  bool TaskFunc() override;
  void Stop() override;

 private:
  const CloneTaskEnvironment m_env;
  std::shared_ptr<DeviceModule> m_deviceModule;
  std::string m_strSrc;
  std::string m_strTgt;
  std::mutex m_engineLock;  // guards m_osClone
  std::shared_ptr<OsClone> m_osClone;
};
