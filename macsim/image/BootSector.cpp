#include "image/BootSector.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "Platform/MbrTableRule.h"
#include "core/RootSide.h"

namespace macsim::BootSector {
namespace {

bool at(const uint8_t* sector, size_t offset, const char* text) {
  return std::memcmp(sector + offset, text, std::strlen(text)) == 0;
}

// 512 to 4096 bytes, a power of two: what a FAT, NTFS or BitLocker record names.
bool plausibleSectorSize(const uint8_t* sector) {
  const unsigned bytes = unsigned(sector[11]) | unsigned(sector[12]) << 8;
  return bytes >= 512 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
}

}  // namespace

bool isVolumeBootRecord(const uint8_t* sector) {
  // Every such record starts with a jump over its parameter block and ends
  // with the boot signature; a partition table's boot code does not jump so.
  const bool jump = (sector[0] == 0xEB && sector[2] == 0x90) || sector[0] == 0xE9;
  if (!jump || sector[510] != 0x55 || sector[511] != 0xAA) return false;
  if (at(sector, 3, "EXFAT   ")) return true;  // its sector size is a shift further on
  if (!plausibleSectorSize(sector)) return false;
  if (at(sector, 3, "NTFS    ") || at(sector, 3, "-FVE-FS-")) return true;
  return at(sector, 0x52, "FAT32   ") || at(sector, 0x36, "FAT12   ") || at(sector, 0x36, "FAT16   ") ||
         at(sector, 0x36, "FAT     ");
}

bool isWholeDiskVolume(const std::string& path) {
  const int fd = RootSide::openBacking(path, O_RDONLY);
  if (fd < 0) return false;
  uint8_t sector[kSize];
  size_t got = 0;
  while (got < kSize) {
    const ssize_t n = ::pread(fd, sector + got, kSize - got, off_t(got));
    if (n <= 0) break;
    got += size_t(n);
  }
  // The end of a file or of a block device alike.
  const off_t bytes = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  if (got != kSize || !isVolumeBootRecord(sector)) return false;
  return bytes <= 0 || !vc::MbrTableRule::holdsTable(sector, uint64_t(bytes) / kSize);
}

}  // namespace macsim::BootSector
