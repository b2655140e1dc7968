// DiskManVolumeUnMount (task type 11): unmounts a volume, locking it first
// when it is an unlocked encrypted volume.
//
// Keys: 0 volume identifier, 1 locked (flag). Reports 100, or
// kUnmountFailed when the identifier is missing or the disk tool fails. On
// success the volume's fresh record goes to the device model (operation 14).
#pragma once

#include <optional>
#include <string>

#include "LogicalLayer/TaskModule/DiskManTask.h"

class DiskManVolumeUnMount : public DiskManTask {
 public:
  explicit DiskManVolumeUnMount(DiskTaskEnvironment env = {});
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;

 protected:
  Outcome Run() override;

 private:
  std::optional<std::string> m_strVolumeIdentifer;
  bool m_isLocked = false;
};
