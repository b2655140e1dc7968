// DiskManVolumeMount (task type 10): mounts a volume, unlocking it first with
// the password when it is locked.
//
// Keys: 0 volume identifier, 1 locked (flag), 2 password. Reports 100, or
// kMountFailed when the identifier is missing or the disk tool fails. On
// success the volume's fresh record goes to the device model (operation 12).
#pragma once

#include <optional>
#include <string>

#include "LogicalLayer/TaskModule/DiskManTask.h"

class DiskManVolumeMount : public DiskManTask {
 public:
  explicit DiskManVolumeMount(DiskTaskEnvironment env = {});
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;

 protected:
  Outcome Run() override;

 private:
  std::optional<std::string> m_strVolumeIdentifer;
  bool m_isLocked = false;
  std::string m_strPwd;
};
