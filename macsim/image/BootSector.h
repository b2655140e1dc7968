// BootSector: whether a disk's first sector is a volume boot record (FAT,
// exFAT, NTFS or BitLocker) rather than a partition table. Such a disk is one
// whole-disk volume with no slices, as the system shows it; sfdisk would read
// the record's 0x55AA signature as an MBR with four empty partitions.
#pragma once

#include <cstdint>
#include <string>

namespace macsim::BootSector {

constexpr size_t kSize = 512;

// `sector` holds the first kSize bytes of the disk.
bool isVolumeBootRecord(const uint8_t* sector);
// The same for the first sector of the file or device at `path`; false when
// it cannot be read whole.
bool startsWithVolumeBootRecord(const std::string& path);

}  // namespace macsim::BootSector
