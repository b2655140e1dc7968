// DiskClone: the task that copies one whole disk onto another (task type 1).
//
// Parameters (keys of AddParameters): 0 the source as "/dev/diskN", 1 the
// target, 2 the sector-by-sector flag. Each disk is verified when it is
// handed in; the source must come before the target.
//
// The run, on the task's own thread: refuse a source holding BitLocker
// unless sector-by-sector was asked; pause the device monitor; detach the
// volumes of both disks; measure how fast the target takes writes; choose
// the way (the clone engine, CloneOperation, or the sector copy engine,
// CCopyDiskPendingOperation) from the source's scheme and partitions and run
// it; attach the volumes again and resume the monitor. The engines report
// the final value (100 or a negative code); the task itself reports only 1
// and 5 and its own refusals (BitLocker, stopped). What a failure names (the
// path of an EFI folder longer than FAT allows, or of the EFI file or folder
// whose chain is broken) is the task's FailureReason, set before the failure
// is reported.
//
// Ownership: owned by std::shared_ptr (ITask::Execute); the engines live as
// long as the task. Threads: parameters before the start; TaskFunc on the
// task's thread; Stop from any thread (the stop flag is atomic, the engine
// pointers are guarded by m_engineLock).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/ocsPartitionInfo.h"
#include "LogicalLayer/TaskModule/Clone/CloneTaskEnvironment.h"
#include "LogicalLayer/TaskModule/ParameterTask.h"

class CCopyDiskPendingOperation;
class CloneOperation;
class DeviceModule;

class DiskClone : public ParameterTask {
 public:
  // Codes written through the error pointer or reported (negative values).
  static constexpr int32_t kRunningSystem = -0x100000D;   // 0xFEFFFFF3
  static constexpr int32_t kSourceNfs = -0x1000010;       // 0xFEFFFFF0
  static constexpr int32_t kTargetNfs = -0x1000011;       // 0xFEFFFFEF
  static constexpr int32_t kNoSource = -0x1000004;        // 0xFEFFFFFC
  static constexpr int32_t kNoTarget = -0x1000005;        // 0xFEFFFFFB
  static constexpr int32_t kTargetTooSmall = -0x1000006;  // 0xFEFFFFFA
  static constexpr int32_t kBitLocker = -0x100000F;       // 0xFEFFFFF1
  static constexpr int32_t kInterrupted = -0x100000B;     // 0xFEFFFFF5

  explicit DiskClone(CloneTaskEnvironment env = {});
  ~DiskClone() override;

  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override { m_deviceModule = std::move(device); }
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;
  bool VerifySrc(const std::string& devicePath, int64_t* errCode);
  bool VerifyTgt(const std::string& devicePath, int64_t* errCode);
  bool TaskFunc() override;
  void Stop() override;

  // Milliseconds the write probe took on `devicePath`, its writes flushed; 0
  // when the device cannot be opened for writing. `notTaken` hears what the
  // disk said of a write it did not take.
  uint64_t testIoVelocity(uint32_t bufferSize, const std::string& devicePath, uint64_t deviceSize,
                          std::string* notTaken) const;
  bool isMacGPT(const ocsPartitionInfo& partition) const;
  bool isMacMBR(const std::vector<ocsPartitionInfo>& partitions) const;
  bool isSector(const std::vector<ocsPartitionInfo>& partitions) const;

 private:
  bool Run();
  bool ChooseAndClone();
  void mountSrc(bool detach) const;
  void mountTgt(bool detach) const;
  void mountDisk(const std::string& devicePath, bool detach) const;
  bool WinClone();
  bool MacClone();
  void Report(int32_t value, uint32_t code);

  const CloneTaskEnvironment m_env;
  std::shared_ptr<DeviceModule> m_deviceModule;
  std::string m_strSrc;
  std::string m_srcPartitionMap;
  std::vector<ocsPartitionInfo> m_srcPartitions;
  uint64_t m_srcSize = 0;
  std::string m_strTgt;
  uint64_t m_tgtSize = 0;
  uint64_t m_ioVelocity = 0;
  bool m_bIsSector = false;
  std::atomic<bool> b_isEnd{false};

  std::mutex m_engineLock;  // guards the two engine pointers
  std::unique_ptr<CCopyDiskPendingOperation> m_copyDiskPendingOperation;
  std::unique_ptr<CloneOperation> m_cloneOperation;
};
