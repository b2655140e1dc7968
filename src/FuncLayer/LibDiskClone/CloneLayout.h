// CloneLayout: the partition layout a disk clone asks the disk tool for, and
// the pairing of the target's new partitions with the source's.
//
// The layout mirrors the source: one entry (format, name, size) per source
// partition in disk order, the EFI system partition excepted (the disk tool
// makes the target's own on a GPT map, and the clone copies the source's
// volume into it), and on a target much larger than the
// source one more partition over the rest, which the clone later turns into
// free space. An NTFS volume that will not be grown to fill a larger
// partition keeps its own partition's size, so that no part of the target
// lies in a partition that no file system uses.
//
// Pairing follows that layout, never list positions: the target's
// partitions, in disk order and without the EFI partition the disk tool put
// first, are the entries in order. A source whose EFI or hidden partitions
// shift the device layer's list still gets each partition its own target.
//
// Pure functions over plain values; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/ocsPartitionInfo.h"

namespace CloneLayout {

inline constexpr uint64_t kLastPartitionSlack = 209715200;  // 200 MiB after the last partition
inline constexpr uint64_t kFreeSpaceThreshold = 419430400;  // 400 MiB: larger targets get free space
inline constexpr size_t kMbrMaxPartitions = 4;
// How the disk tool lays a map out: a GPT's EFI system partition of 200 MiB
// at block 40 first, partitions on 4 KiB, a GPT's backup half in the last 33
// blocks, an MBR map from 1 MiB; a last partition that overshoots the end by
// at most 1 MiB is cut to fit.
inline constexpr uint64_t kEfiBytes = 209715200;
inline constexpr uint64_t kGptFirstByte = 40 * 512;
inline constexpr uint64_t kGptBackupBytes = 33 * 512;
inline constexpr uint64_t kMbrFirstByte = 1 << 20;
inline constexpr uint64_t kToolAlign = 4096;
inline constexpr uint64_t kToolSlack = 1 << 20;

// The FAT32 volume the disk tool puts in that EFI partition: one block a
// cluster, 32 reserved blocks, two FATs as long as its clusters need (the
// count is worked out as mkfs.fat does), a root folder of one cluster that
// holds the volume's name. No volume (zeros) for a block size outside 512..4096.
struct EfiVolume {
  uint32_t clusterBytes = 0;
  uint64_t clusters = 0;   // clusters 2 .. clusters + 1, the root's among them
  size_t rootSlots = 1;    // directory entries the root holds: the volume's name
};
EfiVolume efiVolume(uint32_t blockSize);

struct Entry {
  size_t source = 0;  // index into the (offset-ordered) source list
  std::string format;
  std::string name;
  uint64_t size = 0;  // bytes
  bool growsNtfs = false;  // an NTFS volume to be grown to fill its partition after the copy
};

struct Plan {
  std::string mapName;         // "GPT", "MBR", "APM" or "UNKNOWN"
  std::vector<Entry> entries;  // in disk order
  bool extra = false;          // a last partition over the rest, freed after the restore pass
  bool hasNtfs = false;        // some source partition's type names NTFS

  // The disk tool's arguments: partitionDisk, the target, the map name, the
  // entries ("%lluB" sizes) and the extra entry. UNKNOWN maps give only
  // the first three.
  std::vector<std::string> arguments(const std::string& target) const;
};

// "GUID_partition_scheme" -> "GPT" and so on; "UNKNOWN" for anything else.
std::string partitionMapConvert(const std::string& map);
// A partition type as the system names it -> the format name the disk tool takes.
std::string fsConvert(const std::string& type);
bool isEfi(const ocsPartitionInfo& partition);
bool isMbr(const std::string& map);

// The source's partitions ordered by offset (stable), as every later step sees them.
std::vector<ocsPartitionInfo> ordered(std::vector<ocsPartitionInfo> partitions);
// Whether the NTFS volume of a source partition will be grown to fill the
// target partition made for it. Empty: every one will.
using NtfsGrows = std::function<bool(const ocsPartitionInfo&)>;
// `source` ordered by offset. Empty entries for an UNKNOWN map; nullopt when
// a partition lies at or beyond the target's end.
std::optional<Plan> make(const std::vector<ocsPartitionInfo>& source, const std::string& map, uint64_t targetSize,
                         const NtfsGrows& ntfsGrows = {});
// The entry made for source partition `index`; null for none (EFI).
const Entry* entryOf(const Plan& plan, size_t index);

struct Pairing {
  std::vector<std::optional<size_t>> targetOf;  // per source index: index into the target list
  std::optional<size_t> extra;                  // the target record of the extra partition
  std::optional<size_t> efi;                    // the target record of the EFI partition the disk tool made
};
// The partitions the disk tool will make for `plan` on a target of
// `targetSize` bytes, in disk order, as records with an identifier, offset
// and size (the EFI one named "EFI"); empty when it would refuse the layout.
// Paired with the source before the disk tool runs, they tell whether the
// target can take the clone while it is still untouched.
std::vector<ocsPartitionInfo> expectedTarget(const Plan& plan, uint64_t targetSize);
// Pairs the target records read back after partitioning. Nullopt when the
// target lacks a partition for some entry or one is smaller than its source.
std::optional<Pairing> pair(const Plan& plan, const std::vector<ocsPartitionInfo>& source,
                            const std::vector<ocsPartitionInfo>& target);

}  // namespace CloneLayout
