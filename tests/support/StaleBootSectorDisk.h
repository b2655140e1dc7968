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
  // The table behind the old boot sector. Only Mbr passes the listing's
  // strict rule; the others are tables some system reads all the same.
  enum class Table {
    Mbr,                 // one NTFS partition to the disk's end
    MbrVendorType,       // and a second entry of type 0xDE (a vendor's utility partition) after it
    MbrPastTheEnd,       // the NTFS entry says it runs 1 MiB past the disk's end
    GptFullProtective,   // GPT, its protective entry claiming 0xFFFFFFFF sectors
  };
  static constexpr uint64_t kVendorSectors = 2048;
  static constexpr uint64_t kBytes = 64ull << 20;  // the default size

  // The files of the NTFS partition, by name, and their contents.
  std::vector<std::pair<std::string, std::string>> files;
};

// Step one: `image` (created, `bytes` long) as one whole-disk FAT32 volume
// labelled OLDFAT with a file in it.
void formatWholeDiskFat32(const std::string& image, uint64_t bytes = StaleBootSectorDisk::kBytes);
// Step two: the table and the NTFS partition written over it (NTFS from
// sector 2048); sector 0's first 446 bytes stay the FAT32 boot sector's.
StaleBootSectorDisk partitionBesideBootSector(const std::string& image,
                                              StaleBootSectorDisk::Table table = StaleBootSectorDisk::Table::Mbr);
// Both steps.
StaleBootSectorDisk makeStaleBootSectorDisk(const std::string& image, uint64_t bytes = StaleBootSectorDisk::kBytes,
                                            StaleBootSectorDisk::Table table = StaleBootSectorDisk::Table::Mbr);
// The NTFS partition's length in bytes for that table on a disk of `bytes`.
uint64_t staleDiskPartitionBytes(uint64_t bytes, StaleBootSectorDisk::Table table);
const char* staleDiskTableName(StaleBootSectorDisk::Table table);
// Expects every file of `disk` to read back equal with ntfscat from the NTFS
// partition of `image` (copied out to a scratch file first).
void expectStaleDiskFilesIntact(const std::string& image, const StaleBootSectorDisk& disk,
                                StaleBootSectorDisk::Table table);

}  // namespace vctest
