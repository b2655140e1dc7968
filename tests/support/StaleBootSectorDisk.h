// A disk that held one whole-disk FAT32 volume and was then partitioned, as
// partitioning tools leave a stick: an MBR with one NTFS partition from
// sector 2048 holding a few files, while sector 0 still starts with the old
// FAT32 boot sector (bytes 0-445; 446-511 are the table's) and the old FAT
// lies behind it. blkid -p still calls the disk FAT32; the kernel and fdisk
// read the table. Made by mkfs.fat, sfdisk, mkntfs and ntfscp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vctest {

struct StaleBootSectorDisk {
  static constexpr uint64_t kPartitionSector = 2048;
  static constexpr uint64_t kBytes = 64ull << 20;  // the default size

  // The files of the NTFS partition, by name, and their contents.
  std::vector<std::pair<std::string, std::string>> files;
};

// Step one: `image` (created, `bytes` long) as one whole-disk FAT32 volume
// labelled OLDFAT with a file in it.
void formatWholeDiskFat32(const std::string& image, uint64_t bytes = StaleBootSectorDisk::kBytes);
// Step two: the table and the NTFS partition written over it; sector 0's
// first 446 bytes stay the FAT32 boot sector's.
StaleBootSectorDisk partitionBesideBootSector(const std::string& image);
// Both steps.
StaleBootSectorDisk makeStaleBootSectorDisk(const std::string& image, uint64_t bytes = StaleBootSectorDisk::kBytes);

}  // namespace vctest
