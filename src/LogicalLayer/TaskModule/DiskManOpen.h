// DiskManOpen (task type 7): shows the volumes of a disk in the file viewer.
//
// Key 0: the list of the disk's mount points; accepted when at least one of
// them exists. The task reveals each one that still exists when it runs and
// reports 100, also when nothing could be revealed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LogicalLayer/TaskModule/DiskManTask.h"

class DiskManOpen : public DiskManTask {
 public:
  explicit DiskManOpen(DiskTaskEnvironment env = {});
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;

 protected:
  Outcome Run() override;

 private:
  std::optional<std::vector<std::string>> m_mountPointArray;
};
