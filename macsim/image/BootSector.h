// BootSector: whether a disk's first sector is a volume boot record (FAT,
// exFAT, NTFS or BitLocker) rather than a partition table. Such a disk is one
// whole-disk volume with no slices, as the system shows it; sfdisk would read
// the record's 0x55AA signature as an MBR with four empty partitions. A
// record that stands in front of a valid table (vc::MbrTableRule) is left
// from a volume the disk held before it was partitioned: the table holds.
#pragma once

#include <cstdint>
#include <string>

namespace macsim::BootSector {

constexpr size_t kSize = 512;

// `sector` holds the first kSize bytes of the disk.
bool isVolumeBootRecord(const uint8_t* sector);
// True when the file or device at `path` is one whole-disk volume: its
// first sector is a volume boot record and holds no valid partition table.
// False when the sector cannot be read whole.
bool isWholeDiskVolume(const std::string& path);

}  // namespace macsim::BootSector
