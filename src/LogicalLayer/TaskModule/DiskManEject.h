// DiskManEject (task type 8): ejects a whole disk.
//
// Keys: 0 disk identifier, 1 the identifiers of the disk's volumes. After the
// eject command the task waits the eject settle time and asks the disk tool
// whether the disk is still there. It reports 100 only when the command
// succeeded and the disk is gone; a disk still attached ends with
// kEjectFailed, after its volumes' fresh records (all but BitLocker volumes)
// went to the device model (operation 17).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LogicalLayer/TaskModule/DiskManTask.h"

class DiskManEject : public DiskManTask {
 public:
  explicit DiskManEject(DiskTaskEnvironment env = {});
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;

 protected:
  Outcome Run() override;

 private:
  void RefreshVolumes() const;

  std::optional<std::string> m_srcDiskIdentifer;
  std::optional<std::vector<std::string>> m_volumesIdentifer;
};
