// DiskManVolumeErase (task type 13): erases (formats) a volume.
//
// Keys: 0 volume identifier, 1 new name, 2 file-system personality, 3
// encrypt (flag), 4 password, 5 password hint. The personalities "apfs",
// "apfsx" (case-sensitive) and "apfsi", in any case, erase as APFS, with
// encryption when asked; every other personality erases with the name as
// given, after FatNameRule for the FAT personalities (a refused name ends the
// task at once with kFatNameRefused and nothing erased). Reports 100 or
// kEraseFailed. On success the fresh record of the whole disk goes to the
// device model (operation 16).
#pragma once

#include <string>

#include "LogicalLayer/TaskModule/DiskManTask.h"

class DiskManVolumeErase : public DiskManTask {
 public:
  explicit DiskManVolumeErase(DiskTaskEnvironment env = {});
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;

 protected:
  Outcome Run() override;

 private:
  bool EraseApfs(TwkVolumeOp& op) const;

  std::string m_strPhyDiskIdentifer;
  std::string m_strVolumeIdentifer;
  std::string m_strVolumeName;
  std::string m_strFsFormat;
  std::string m_strPwd;
  std::string m_strPwdHint;
  bool m_bEncrypted = false;
};
