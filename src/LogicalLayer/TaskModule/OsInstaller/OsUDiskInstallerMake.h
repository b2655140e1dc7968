// OsUDiskInstallerMake: the task of types 4 and 5, a bootable macOS installer
// on a USB disk, from a catalog product (parameter 7 = 4) or from a local
// installer package (7 = 5).
//
// Parameters (keys from the task module): 1 the road, 2 the product, 3 the
// local package (must exist), 4 the target disk's device path (an external
// disk of at least 16,224 MiB that holds no volume of the running system;
// checked again right before the engine starts, since the run erases it),
// 5 the identity of the medium the user confirmed for that disk (optional:
// when given, the disk must still be that medium when the engine starts and
// again right before the engine erases it; otherwise the run ends with
// kTargetReplaced, or kTargetGone, and writes nothing). The run waits a
// moment for the disk to settle (ended early by a stop), releases the
// target's volumes from the NTFS write service, then starts the engine,
// which carries the task to its end. A stop before the engine exists stops
// it right after its start.
//
// Threads: parameters before the start; TaskFunc returns at once, the work
// runs on the task's own serial queue; Stop from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "FuncLayer/LibOsInstaller/InstallerProgressRecord.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstaller.h"
#include "LogicalLayer/TaskModule/OsInstaller/TargetDiskIdentity.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"
#include "Platform/Dispatch.h"

class BurOSUdiskOp;

class OsUDiskInstallerMake : public InstallerTaskPort {
 public:
  static constexpr uint64_t kMinTargetBytes = 17'012'097'024ULL;  // 16,224 MiB
  static constexpr int64_t kNoProduct = -0x1050007;     // 0xFEFAFFF9
  static constexpr int64_t kNoPackage = -0x1050005;     // 0xFEFAFFFB
  static constexpr int64_t kTargetTooSmall = -0x1050006;  // 0xFEFAFFFA
  static constexpr int64_t kNfsUnmountFailed = -0x105000A;  // 0xFEFAFFF6
  static constexpr int64_t kTargetInternal = -0x105000B;
  static constexpr int64_t kTargetRunningSystem = -0x105000C;
  static constexpr int64_t kTargetReplaced = -0x105000D;
  static constexpr int64_t kTargetGone = -0x105000E;

  OsUDiskInstallerMake(OsInstallerEnvironment environment, std::chrono::milliseconds settle);
  ~OsUDiskInstallerMake() override;

  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override;
  void setOsBundleIdCallBack(BundleIdCallback callback) override;
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;
  bool TaskFunc() override;
  void Stop() override;

  bool UnMountTargetNfsIfNeeded(const std::string& identifier);
  // 0 when the whole disk `identifier` may be erased for an installer; else why not.
  static int64_t TargetRefusal(DeviceModule* device, const std::string& identifier);
  // 0 when the disk `identifier` is the confirmed medium as the device model
  // and its node show it now (or no medium was confirmed); else why not.
  int64_t ConfirmedMediumRefusal(const std::string& identifier);

 private:
  void Run(const std::string& identifier);
  std::shared_ptr<BurOSUdiskOp> StartEngine(const std::string& identifier);
  // The engine's check right before its erase; holds the task weakly.
  InstallerTargetCheck TargetCheck(const std::string& identifier);

  const OsInstallerEnvironment environment_;
  const std::chrono::milliseconds settle_;
  std::mutex m_;  // guards every field below
  std::condition_variable wake_;
  std::shared_ptr<DeviceModule> m_deviceModule;
  std::shared_ptr<BurOSUdiskOp> m_engine;
  BundleIdCallback m_osBundleIdCallBack;
  std::shared_ptr<const MacOsProductEntry> m_curOsEntry;
  std::string m_targetDisk;
  std::shared_ptr<const TargetDiskIdentity> m_confirmed;
  std::string m_osAppPath;
  bool m_bUserStop = false;
  int64_t m_taskType = 0;
  vc::SerialQueue queue_;
};
