// EntranceNtfsWritePort: the NTFS write module as the entrance page's NTFS
// write row uses it - the conflict check, ending conflicting programs, and
// turning write access on and off, each answering through the last
// completion set for it, on a thread of the module. EntranceNtfsWriteModulePort
// is the process's own module; tests give a recorder.
//
// Threads: any.
#pragma once

#include "LogicalLayer/NTFSModule/NtfsToNfsModule.h"

class EntranceNtfsWritePort {
 public:
  virtual ~EntranceNtfsWritePort() = default;
  virtual void setNfsConfigAppFunc(NtfsNfsModule::ConflictFunc f) = 0;
  virtual void checkConflictApp(const std::string& mountPoint) = 0;
  virtual void setKillConflictAppFunc(NtfsNfsModule::KillFunc f) = 0;
  virtual void killConflictApp(const std::vector<ConflicAppInfo>& apps) = 0;
  virtual void setEnableNtfsWriteFunc(NtfsNfsModule::EnableFunc f) = 0;
  virtual void enableNtfsWrite(const std::string& volume, const std::string& volumeName,
                               const std::string& phyDiskIdentifier, const std::string& phyDiskName,
                               const std::string& password) = 0;
  virtual void setDisableNtfsWriteFunc(NtfsNfsModule::DisableFunc f) = 0;
  virtual void disableNtfsWrite(const std::string& volume) = 0;
};

class EntranceNtfsWriteModulePort : public EntranceNtfsWritePort {
 public:
  explicit EntranceNtfsWriteModulePort(NtfsNfsModule& module = NtfsNfsModule::sharedInstance()) : module_(module) {}
  void setNfsConfigAppFunc(NtfsNfsModule::ConflictFunc f) override { module_.setNfsConfigAppFunc(std::move(f)); }
  void checkConflictApp(const std::string& mountPoint) override { module_.checkConflictApp(mountPoint); }
  void setKillConflictAppFunc(NtfsNfsModule::KillFunc f) override { module_.setKillConflictAppFunc(std::move(f)); }
  void killConflictApp(const std::vector<ConflicAppInfo>& apps) override { module_.killConflictApp(apps); }
  void setEnableNtfsWriteFunc(NtfsNfsModule::EnableFunc f) override { module_.setEnableNtfsWriteFunc(std::move(f)); }
  void enableNtfsWrite(const std::string& volume, const std::string& volumeName, const std::string& phyDiskIdentifier,
                       const std::string& phyDiskName, const std::string& password) override {
    module_.enableNtfsWrite(volume, volumeName, phyDiskIdentifier, phyDiskName, password);
  }
  void setDisableNtfsWriteFunc(NtfsNfsModule::DisableFunc f) override { module_.setDisableNtfsWriteFunc(std::move(f)); }
  void disableNtfsWrite(const std::string& volume) override { module_.disableNtfsWrite(volume); }

 private:
  NtfsNfsModule& module_;
};
