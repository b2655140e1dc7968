// TwkNfsVolumeInfo: one partition served by the NTFS write service.
#pragma once

#include <cstdint>
#include <string>

class TwkNfsVolumeInfo {
 public:
  int32_t nStatus = 0;         // the server's status of the partition
  uint64_t nTotalSize = 0;     // bytes of the mounted file system
  uint64_t nFreeSize = 0;      // free bytes
  std::string strMountPoint;   // where the service mounted it; empty when not mounted
};
