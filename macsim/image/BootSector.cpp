#include "image/BootSector.h"

#include <fcntl.h>

#include <cstring>

#include "Platform/MbrTableRule.h"
#include "image/Backing.h"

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
  const auto backing = Backing::open(path, O_RDONLY);
  uint8_t sector[kSize];
  if (!backing || !backing->read(0, reinterpret_cast<char*>(sector), kSize) || !isVolumeBootRecord(sector)) return false;
  // The end of a file or of a block device alike.
  const uint64_t bytes = backing->size();
  return bytes == 0 || !vc::MbrTableRule::holdsTable(sector, bytes / kSize);
}

}  // namespace macsim::BootSector
