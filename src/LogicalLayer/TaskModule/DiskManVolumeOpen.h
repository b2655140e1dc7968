// DiskManVolumeOpen (task type 9): opens a volume's mount point in the file
// viewer.
//
// Key 0: the mount point; accepted when it exists. The task opens it when it
// still exists when the task runs and reports 100, or kOpenFailed when the
// opener failed (kNoOpener when there is none to run), so that the user
// learns that nothing opened.
#pragma once

#include <optional>
#include <string>

#include "LogicalLayer/TaskModule/DiskManTask.h"

class DiskManVolumeOpen : public DiskManTask {
 public:
  explicit DiskManVolumeOpen(DiskTaskEnvironment env = {});
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;

 protected:
  Outcome Run() override;

 private:
  std::optional<std::string> m_strVolumeMountPoint;
};
