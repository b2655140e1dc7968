// TwkNfsMountResultInfo: the outcome of a mount through the NTFS write service.
#pragma once

#include <cstdint>
#include <string>

class TwkNfsMountResultInfo {
 public:
  int64_t errorCode = -0x1070003;  // 0 on success, else a disk-manager code (negative)
  std::string strMountPoint;       // set only on success
};
