// DiskManVolumeRename (task type 12): gives a volume a new name.
//
// Keys: 0 volume identifier, 1 new name, 2 current file-system name. A FAT
// volume's name goes through FatNameRule first; a name it refuses ends the
// task at once with kFatNameRefused and nothing renamed. Otherwise reports
// 100, or kRenameFailed when the identifier is missing or the disk tool
// fails. On success the volume's fresh record goes to the device model
// (operation 15).
#pragma once

#include <optional>
#include <string>

#include "LogicalLayer/TaskModule/DiskManTask.h"

class DiskManVolumeRename : public DiskManTask {
 public:
  explicit DiskManVolumeRename(DiskTaskEnvironment env = {});
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;

 protected:
  Outcome Run() override;

 private:
  std::optional<std::string> m_strVolumeIdentifer;
  std::optional<std::string> m_strSrcFsName;
  std::optional<std::string> m_strNewName;
};
