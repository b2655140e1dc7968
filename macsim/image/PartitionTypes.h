// PartitionTypes: partition type codes and the names the disk tool prints
// for them ("Content" of a partition).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace macsim::PartitionTypes {

inline constexpr const char* kEfi = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
inline constexpr const char* kBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
inline constexpr const char* kApfs = "7C3457EF-0000-11AA-AA11-00306543ECAC";
inline constexpr const char* kHfs = "48465300-0000-11AA-AA11-00306543ECAC";
inline constexpr const char* kMsReserved = "E3C9E316-0B5C-4DB8-817D-F92DF00215AE";
// The content of an APFS container's synthesized disk.
inline constexpr const char* kApfsContainerScheme = "EF57347C-0000-11AA-AA11-00306543ECAC";
// The content of an APFS volume.
inline constexpr const char* kApfsVolume = "41504653-0000-11AA-AA11-00306543ECAC";

// GPT type GUID or MBR "0x0c" -> "EFI", "Microsoft Basic Data", "Apple_APFS",
// "DOS_FAT_32", … ; unknown GPT types print as their GUID.
std::string contentName(const std::string& type);
bool isApfs(const std::string& type);
bool isHfs(const std::string& type);
bool isEfi(const std::string& type);

// The partition type a new file system gets on a scheme ("GPT" or "MBR").
// kind: "msdos" (fatVersion FAT12/16/32), "exfat", "ntfs", "hfs", "apfs", "efi", "raw".
// On MBR a FAT16 type also tells the partition's reach (offset and size in
// bytes): 0x04 under 32 MiB, 0x06 above, 0x0E past the CHS limit.
std::string typeFor(const std::string& scheme, const std::string& kind, const std::string& fatVersion,
                    uint64_t offset = 0, uint64_t size = 0);

// The type a volume copied into a partition takes in a table of `scheme`,
// from its file system (kind and FAT version as typeFor takes them, "apfs"
// for a container): FAT32 on MBR is 0x0c, since today's disks address every
// partition by LBA. Nothing where that table kind has no type for it (APFS
// on MBR, a file system not known).
std::optional<std::string> volumeType(const std::string& scheme, const std::string& kind, const std::string& fatVersion,
                                      uint64_t offset, uint64_t size);

}  // namespace macsim::PartitionTypes
