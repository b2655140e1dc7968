// BitlockerNFSTask: task type 14. Opens an unlocked BitLocker NTFS volume for
// the user by serving it through the NTFS write service with its credentials
// (and mounting the export), or undoes that. Reports 100, or a negative code:
// -0x1030007 for every mount failure (the service's own code goes to the
// log), the unmount's own code for an unmount failure.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "LogicalLayer/TaskModule/TaskEngines.h"

class TwkNfsService;

class BitlockerNFSTask : public BitlockerNfsTaskPort {
 public:
  static constexpr int32_t kFailed = -0x1030007;
  static constexpr uint32_t kStepCode = 0x7007;

  using ServiceFn = std::function<std::shared_ptr<TwkNfsService>()>;
  using FinderFn = std::function<bool(const std::string& path)>;
  explicit BitlockerNFSTask(ServiceFn service = {}, FinderFn finder = {});

  void setVolumeIdentifer(const std::string& identifier) override { volumeIdentifer = identifier; }
  void setVolume(const std::string& v) override { volume = v; }
  void setPhyDiskIdentifer(const std::string& identifier) override { phyDiskIdentifer = identifier; }
  void setPhyDiskName(const std::string& name) override { phyDiskName = name; }
  void setPassword(const std::string& p) override { password = p; }
  void setRecoveryPassword(const std::string& p) override { recoveryPassword = p; }
  void setBEKFile(const std::string& path) override { bEKFile = path; }
  void setDeviceModule(std::shared_ptr<DeviceModule> device) override;
  void setIsMount(bool mount) override { isMount = mount; }
  bool TaskFunc() override;
  bool openInFinder(const std::string& path);

 private:
  void report(int32_t value);
  bool mount(TwkNfsService& service);
  bool unmount(TwkNfsService& service);

  ServiceFn service_;
  FinderFn finder_;
  bool isMount = false;
  std::string volume;
  std::string password;
  std::string recoveryPassword;
  std::string bEKFile;
  std::string volumeIdentifer;
  std::string phyDiskIdentifer;
  std::string phyDiskName;
  std::shared_ptr<DeviceModule> deviceModule;
};

class BitlockerNFSTaskFactory : public BitlockerNfsTaskFactory {
 public:
  std::shared_ptr<BitlockerNfsTaskPort> makeBitlockerNfs() override { return std::make_shared<BitlockerNFSTask>(); }
};
