// MountedVolumes: every mounted volume with the figures df and
// system_profiler print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim {

struct MountedVolume {
  std::string id;
  std::string name;
  std::string mountPoint;  // absolute
  std::string fsType;      // "apfs", "msdos", …
  std::string fsName;      // "APFS", "MS-DOS FAT32", …
  std::string uuid;
  uint64_t total = 0, used = 0, available = 0;
  const Disk* disk = nullptr;  // the physical disk underneath
  bool writable = true;
};

std::vector<MountedVolume> mountedVolumes(const Machine& machine, const MachineStore& store);

}  // namespace macsim
