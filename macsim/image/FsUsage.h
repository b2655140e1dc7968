// FsUsage: how many bytes of a FAT, exFAT or NTFS file system are in use,
// read from its allocation structures (FAT entries, the exFAT allocation
// bitmap, the NTFS $Bitmap). Every structure is bounded before it is
// trusted; anything implausible gives no answer rather than a guess.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace macsim {

struct FsSpace {
  uint64_t total = 0;  // bytes the file system can allocate
  uint64_t used = 0;   // bytes allocated
  uint32_t clusterSize = 0;
};

namespace FsUsage {

std::optional<FsSpace> measure(const std::string& kind, const std::string& path, uint64_t offset, uint64_t length);

}  // namespace FsUsage
}  // namespace macsim
