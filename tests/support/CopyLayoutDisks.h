// Disks whose layout holds more than the partitions' first volumes, as the
// outside tools leave them, for the disk copy and the clone:
//   - an MBR whose first logical partition was deleted with sfdisk, so the
//     next logical's EBR moved to the extended partition's start, far in
//     front of its data;
//   - an MBR whose chain lists its logicals out of disk order, their EBRs
//     far from both;
//   - dynamic disks: one partition (MBR 0x42, or GPT "LDM data" beside
//     "LDM metadata") holding two volumes back to back, and on MBR the
//     database in the disk's last MiB, inside that partition;
//   - an NTFS and a FAT32 volume smaller than their partitions, with data
//     after each volume's end;
//   - a GPT that starts with an EFI system partition holding boot loaders
//     (a clone copies it the macOS way): NTFS smaller than its partition
//     with data after it, and an "LDM data" partition holding two volumes;
//     and one whose EFI partition is larger than the disk tool makes one;
//   - MBRs whose entries only some readers take: an EBR's link in its third
//     entry, a logical in an EBR's third entry, a primary of type 0 that
//     holds a volume, a first EBR with an empty first entry and a link on;
//   - a GPT beside a hybrid MBR (0xEE first, then a data partition's entry).
// Tables by sfdisk and sgdisk, volumes by mkntfs and mkfs.fat (OEM name
// MSDOS5.0, so the copy reads its FAT), files by ntfscp and mcopy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vctest {

struct LayoutVolume {
  uint64_t offset = 0;  // bytes into the disk
  uint64_t bytes = 0;
  bool ntfs = true;     // else FAT32
  std::vector<std::pair<std::string, std::string>> files;
};

struct LayoutDisk {
  enum class Kind {
    DeletedFirstLogical,
    LogicalsOutOfOrder,
    MbrDynamic,
    GptDynamic,
    VolumesSmallerThanPartitions,
    EfiFirst,
    LinkInThirdEntry,
    DataInThirdEntry,
    UntypedPrimary,
    EmptyFirstEntry,
    HybridMbr,
    LargeEfi,
  };
  static constexpr Kind kAll[] = {Kind::DeletedFirstLogical, Kind::LogicalsOutOfOrder, Kind::MbrDynamic,
                                  Kind::GptDynamic,          Kind::VolumesSmallerThanPartitions,
                                  Kind::EfiFirst,            Kind::LinkInThirdEntry,   Kind::DataInThirdEntry,
                                  Kind::UntypedPrimary,      Kind::EmptyFirstEntry,    Kind::HybridMbr,
                                  Kind::LargeEfi};
  // Cloned the macOS way: the disk tool makes the table anew.
  bool rebuiltByClone() const { return kind == Kind::EfiFirst || kind == Kind::LargeEfi; }

  Kind kind = Kind::DeletedFirstLogical;
  uint64_t bytes = 0;
  bool gpt = false;
  std::vector<LayoutVolume> volumes;
  // Byte ranges (offset, length) holding data outside any volume's files
  // that a copy must keep: logicals of no file system, what lies past a
  // volume's end, the dynamic disks' databases.
  std::vector<std::pair<uint64_t, uint64_t>> data;
  // Offsets of free clusters inside trusted volumes: a copy by allocation
  // leaves them alone on the target.
  std::vector<uint64_t> freeClusters;
  // The EFI system partition's volume and files, on the kinds that have one.
  std::optional<LayoutVolume> efi;
};

const char* layoutDiskName(LayoutDisk::Kind kind);
// Up to `length` bytes of `path` from byte `offset` (fewer at its end).
std::string readRange(const std::string& path, uint64_t offset, uint64_t length);
// Makes `image` (created sparse); fails the test when a tool fails.
LayoutDisk makeLayoutDisk(const std::string& image, LayoutDisk::Kind kind);

// partx --show's partitions (number, start, sectors, type): what the
// kernel and libblkid list.
std::vector<std::string> partxList(const std::string& image);
// sfdisk -V's and (on a GPT) sgdisk -v's words on the disk, without its path.
std::string tableChecks(const std::string& image, bool gpt);
// sfdisk -d's lines without the device names and the lines that name the
// disk's own path or size: equal for a faithful copy onto any disk.
std::vector<std::string> sfdiskDump(const std::string& image);
// The oracles on a target copied from `source`: the same sfdisk dump and
// partx list, sfdisk -V and sgdisk -v saying what they say of the source, every file read back equal with ntfscat or
// mtools, every data range and the disk's last MiB equal (with `sameSize`).
void expectLayoutDiskCopied(const std::string& source, const std::string& target, const LayoutDisk& disk,
                            bool sameSize = true);
// On a target whose table a disk tool made anew (the clone's macOS way):
// the source's partitions but the EFI one, in disk order, each matched with
// the target's in the same place, at least as large, holding the same files
// and data at the same offsets from its start.
void expectLayoutDiskRebuilt(const std::string& source, const std::string& target, const LayoutDisk& disk);

}  // namespace vctest
