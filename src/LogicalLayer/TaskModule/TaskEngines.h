// TaskEngines: how TaskModule builds the task types that drive an engine of
// another subsystem (the clone engines, the FAT-to-exFAT converter, the
// installer maker, the BitLocker engine, the NTFS write service, the wiper).
//
// Each engine's subsystem supplies a factory of its tasks; the application
// hands TaskModule the factories that exist. A type whose factory is absent,
// or whose factory answers null, is not built: CreateTask answers task id 0
// with the module's code for an engine that is not available.
//
// The task kinds below are what the module calls on each such task; the
// tasks report their progress and their end (100 or a negative code) through
// their own progress engine, like every ITask.
//
// Threads: factories are called on the thread that calls CreateTask.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuncLayer/Task/ITask.h"
#include "LogicalLayer/TaskModule/ParameterTask.h"

class DeviceModule;
class MacOsProductEntry;

// Type 2: the in-place conversion of a FAT32 volume to exFAT.
class Fat2ExFatTaskPort : public ITask {
 public:
  virtual void SetDeviceModule(std::shared_ptr<DeviceModule> device) = 0;
  // `devicePath`: "/dev/" and the volume identifier. Verifies and stores the
  // volume; false with the converter's own code in *errCode when refused.
  virtual bool AddParameters(const std::string& devicePath, int64_t* errCode) = 0;
};

// Type 3: the list of macOS installers.
class MacOsListTaskPort : public ITask {
 public:
  using ResultCallback = std::function<void(const std::vector<std::shared_ptr<const MacOsProductEntry>>&)>;
  virtual void InitResultCallBack(ResultCallback callback) = 0;
};

// Types 4 and 5: a bootable installer on a USB disk; parameter key 1 chooses
// the road (4 a downloaded product, 5 a local installer).
class InstallerTaskPort : public ParameterTask {
 public:
  using BundleIdCallback = std::function<void(const std::string& bundleId)>;
  virtual void setOsBundleIdCallBack(BundleIdCallback callback) = 0;
};

// Type 14: mount or unmount an unlocked BitLocker volume through the NTFS
// write service. Built without device model and progress callback.
class BitlockerNfsTaskPort : public ITask {
 public:
  virtual void setVolumeIdentifer(const std::string& identifier) = 0;
  virtual void setVolume(const std::string& volume) = 0;
  virtual void setPhyDiskIdentifer(const std::string& identifier) = 0;
  virtual void setPhyDiskName(const std::string& name) = 0;
  virtual void setPassword(const std::string& password) = 0;
  virtual void setRecoveryPassword(const std::string& password) = 0;
  virtual void setBEKFile(const std::string& path) = 0;
  virtual void setDeviceModule(std::shared_ptr<DeviceModule> device) = 0;
  virtual void setIsMount(bool mount) = 0;
};

// Types 0 (system clone) and 1 (disk clone).
class CloneTaskFactory {
 public:
  virtual ~CloneTaskFactory() = default;
  virtual std::shared_ptr<ParameterTask> makeSystemClone() = 0;
  virtual std::shared_ptr<ParameterTask> makeDiskClone() = 0;
};

class Fat2ExFatTaskFactory {
 public:
  virtual ~Fat2ExFatTaskFactory() = default;
  virtual std::shared_ptr<Fat2ExFatTaskPort> makeFat2ExFat() = 0;
};

// Types 3, 4 and 5.
class InstallerTaskFactory {
 public:
  virtual ~InstallerTaskFactory() = default;
  virtual std::shared_ptr<MacOsListTaskPort> makeMacOsList() = 0;
  virtual std::shared_ptr<InstallerTaskPort> makeInstaller() = 0;
};

// Type 6: turning BitLocker off (decryption in place).
class BitLockerTaskFactory {
 public:
  virtual ~BitLockerTaskFactory() = default;
  virtual std::shared_ptr<ParameterTask> makeBitLocker() = 0;
};

// Type 14.
class BitlockerNfsTaskFactory {
 public:
  virtual ~BitlockerNfsTaskFactory() = default;
  virtual std::shared_ptr<BitlockerNfsTaskPort> makeBitlockerNfs() = 0;
};

// Type 16: the wipe of a disk or a volume.
class DiskWipeTaskFactory {
 public:
  virtual ~DiskWipeTaskFactory() = default;
  virtual std::shared_ptr<ParameterTask> makeDiskWipe() = 0;
};

struct TaskEngines {
  std::shared_ptr<CloneTaskFactory> clone;
  std::shared_ptr<Fat2ExFatTaskFactory> fat2ExFat;
  std::shared_ptr<InstallerTaskFactory> installer;
  std::shared_ptr<BitLockerTaskFactory> bitLocker;
  std::shared_ptr<BitlockerNfsTaskFactory> bitlockerNfs;
  std::shared_ptr<DiskWipeTaskFactory> diskWipe;
};
