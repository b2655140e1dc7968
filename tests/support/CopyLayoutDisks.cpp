/*
 * Builds disk images with unusual partition layouts and later compares a copied or cloned image
 * with its source. makeLayoutDisk creates an empty image and hands it to one builder per kind,
 * which lays down the table, then places volumes and raw data at fixed byte offsets and notes them
 * in the LayoutDisk. The expect functions work from that record: they extract volumes from the
 * target, compare their files with the remembered contents, and compare raw ranges with the source
 * image. The offsets are those of the source, so a rebuilt target needs them translated partition
 * by partition.
 */
#include "support/CopyLayoutDisks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Platform/ProcessRunner.h"
#include "support/HostTools.h"
#include "support/TempDir.h"

namespace vctest {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kMiB = 1ull << 20;

using Kind = LayoutDisk::Kind;

// A xorshift generator, so the same seed gives the same bytes on each run and different seeds tell
// misplaced data apart. A state of zero would stay zero for good; the + 1 keeps seed 0 out of it.
std::string pattern(uint64_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// A volume made in a file of its own, filled, then put in place.
void addVolume(LayoutDisk& disk, const std::string& image, uint64_t offset, uint64_t bytes, bool ntfs, uint32_t seed) {
  TempDir dir;
  const std::string volume = dir / "volume.img", file = dir / "file";
  // The extra 700 bytes make the big file end inside a cluster: with NTFS clusters of 4096 bytes
  // it fills 512 of them and part of one more. A copy that loses the tail fails the comparison.
  LayoutVolume v{offset, bytes, ntfs,
                 {{"report.bin", pattern(2 * kMiB + 700, seed)}, {"notes.txt", "volume " + std::to_string(seed) + "\n"}}};
  mustRunHostTool({"truncate", "-s", std::to_string(bytes), volume});
  if (ntfs) {
    mustRunHostTool({"mkntfs", "-F", "-Q", "-q", "-c", "4096", volume});
  } else {
    // One sector per cluster keeps these small volumes valid as FAT32, which needs at least 65525
    // clusters. 40 MiB in 512-byte clusters gives just under 81920 once the tables are taken off;
    // clusters twice as large would give too few.
    mustRunHostTool({"mkfs.fat", "-F", "32", "-s", "1", "-n", "SET" + std::to_string(seed), volume});
  }
  for (const auto& [name, content] : v.files) {
    writeFile(file, content);
    if (ntfs) {
      mustRunHostTool({"ntfscp", "-f", volume, file, name});
    } else {
      mustRunHostTool({"mcopy", "-i", volume, file, "::" + name});
    }
  }
  if (!ntfs) {  // the name the copy reads a FAT by, in the boot sector and its backup
    patchFile(volume, 3, "MSDOS5.0");
    patchFile(volume, 6 * kSector + 3, "MSDOS5.0");
  }
  // seek_bytes makes the offset count bytes rather than blocks, and notrunc keeps the rest of the
  // disk behind the volume. With sparse, dd skips blocks of zeros instead of writing them, so the
  // place in the image must still be zero.
  mustRunHostTool({"dd", "if=" + volume, "of=" + image, "bs=1M", "seek=" + std::to_string(offset), "oflag=seek_bytes",
       "conv=notrunc,sparse", "status=none"});
  disk.volumes.push_back(v);
  // The two files take little more than 2 MiB, so the spot 1 MiB before the end is recorded as
  // free. A 16 MiB volume at 1 MiB gives offset 16 MiB. Builders drop entries again where the
  // partition is to be copied whole.
  disk.freeClusters.push_back(offset + bytes - kMiB);
}

// The range is recorded by position only. Its bytes are later compared with the source image, so
// that image must stay unchanged until the check.
void addData(LayoutDisk& disk, const std::string& image, uint64_t offset, uint64_t length, uint32_t seed) {
  patchFile(image, offset, pattern(length, seed));
  disk.data.emplace_back(offset, length);
}

void sfdisk(const std::string& image, const std::string& script) {
  mustRunHostTool({"sfdisk", "-q", "--no-reread", "--no-tell-kernel", image}, "label: dos\n" + script);
}

// One entry of the record at `sector` (its first entry is slot 0), and the record's signature.
void putEntry(const std::string& image, uint64_t sector, int slot, uint8_t type, uint32_t first, uint32_t count) {
  // A 16-byte table entry: type at byte 4, first sector at 8 and sector count at 12, both
  // little-endian. The boot flag and the CHS fields stay zero. Slot 2 of a sector lands at its
  // byte 446 + 32 = 478.
  std::string e(16, '\0');
  e[4] = static_cast<char>(type);
  for (int i = 0; i < 4; ++i) {
    e[8 + i] = static_cast<char>(first >> (8 * i));
    e[12 + i] = static_cast<char>(count >> (8 * i));
  }
  patchFile(image, sector * kSector + 446 + 16 * static_cast<uint64_t>(slot), e);
  patchFile(image, sector * kSector + 510, "\x55\xAA");
}

// The boot loaders of an EFI system partition made as the disk tool makes one.
void addEfi(LayoutDisk& d, const std::string& image, uint64_t bytes) {
  TempDir dir;
  const std::string volume = dir / "efi.img", file = dir / "file";
  // With -C the tool creates the file itself and takes the size in KiB: 200 MiB is passed as
  // 204800.
  mustRunHostTool({"mkfs.fat", "-F", "32", "-S", "512", "-n", "EFI", "-C", volume, std::to_string(bytes / 1024)});
  // Sector 40 stands in three places that must agree: here, in the dd call below and in the sgdisk
  // calls of the builders that use this function.
  LayoutVolume v{40 * kSector, bytes, false,
                 {{"EFI/Boot/bootx64.efi", pattern(300 * 1024, 30)},
                  {"EFI/Microsoft/Boot/bootmgfw.efi", pattern(600 * 1024 + 11, 31)},
                  {"EFI/refind/refind.conf", "timeout 5\n"}}};
  // Parents come before their children, as mmd makes one level at a time and mcopy needs the
  // folder to exist.
  for (const char* folder : {"::/EFI", "::/EFI/Boot", "::/EFI/Microsoft", "::/EFI/Microsoft/Boot", "::/EFI/refind"})
    mustRunHostTool({"mmd", "-i", volume, folder});
  for (const auto& [name, content] : v.files) {
    writeFile(file, content);
    mustRunHostTool({"mcopy", "-i", volume, file, "::" + name});
  }
  mustRunHostTool({"dd", "if=" + volume, "of=" + image, "bs=512", "seek=40", "conv=notrunc,sparse", "status=none"});
  // Kept apart from disk.volumes, because on a rebuilt target this partition may have another size
  // and is found by its type, not by its old offset.
  d.efi = v;
}

void deletedFirstLogical(LayoutDisk& d, const std::string& image) {
  // The logicals start at sectors 36864 and 202752. Once the first is deleted, the remaining EBR
  // at 34816 lies 167936 sectors, or 82 MiB, in front of its data.
  sfdisk(image, "start=2048,size=32768,type=7\nstart=34816,type=5\n"
                "start=36864,size=163840,type=83\nstart=202752,size=49152,type=7\n");
  addVolume(d, image, 2048 * kSector, 32768 * kSector, true, 1);
  addVolume(d, image, 202752 * kSector, 49152 * kSector, true, 2);
  // The Linux logical goes; the NTFS one's EBR moves to sector 34816.
  mustRunHostTool({"sfdisk", "-q", "--no-reread", "--no-tell-kernel", "--delete", image, "5"});
}

void logicalsOutOfOrder(LayoutDisk& d, const std::string& image) {
  // sfdisk puts both EBRs at the extended partition's start (34816, 34817).
  sfdisk(image, "start=2048,size=32768,type=7\nstart=34816,type=5\n"
                "start=239616,size=49152,type=7\nstart=184320,size=40960,type=83\n");
  addVolume(d, image, 2048 * kSector, 32768 * kSector, true, 3);
  addVolume(d, image, 239616 * kSector, 49152 * kSector, true, 4);
  addData(d, image, 184320 * kSector, 40960 * kSector, 5);
}

// Two volumes and, in the disk's last MiB, the database: all in one 0x42.
void mbrDynamic(LayoutDisk& d, const std::string& image) {
  // With no size given, the partition runs to the end of the disk, so the last MiB written below
  // lies inside it.
  sfdisk(image, "start=63,type=42\n");
  const uint64_t first = 63 * kSector;
  addVolume(d, image, first, 40 * kMiB, true, 6);
  addVolume(d, image, first + 48 * kMiB, 40 * kMiB, false, 7);
  addData(d, image, d.bytes - kMiB, kMiB, 8);
  d.freeClusters.clear();  // the partition is not one volume: it goes whole
}

void gptDynamic(LayoutDisk& d, const std::string& image) {
  // The first partition covers sectors 2048 to 4095, exactly the 1 MiB of data written to it. The
  // second starts at 4096 and takes the rest.
  mustRunHostTool({"sgdisk", "-n", "1:2048:+1M", "-t", "1:4201", "-n", "2:4096:0", "-t", "2:4200", image});
  addData(d, image, 2048 * kSector, kMiB, 9);
  addVolume(d, image, 4096 * kSector, 40 * kMiB, true, 10);
  addVolume(d, image, 4096 * kSector + 48 * kMiB, 40 * kMiB, true, 11);
  d.freeClusters.clear();
}

void volumesSmallerThanPartitions(LayoutDisk& d, const std::string& image) {
  // The partitions are 40 and 48 MiB, the volumes 30 and 36. The data ranges fill the remaining 10
  // and 12 MiB exactly, so a copy that stops at the volume's end loses them.
  sfdisk(image, "start=2048,size=81920,type=7\nstart=83968,size=98304,type=c\n");
  addVolume(d, image, 2048 * kSector, 30 * kMiB, true, 12);
  addData(d, image, 2048 * kSector + 30 * kMiB, 10 * kMiB, 13);
  addVolume(d, image, 83968 * kSector, 36 * kMiB, false, 14);
  addData(d, image, 83968 * kSector + 36 * kMiB, 12 * kMiB, 15);
}

void efiFirst(LayoutDisk& d, const std::string& image) {
  // The EFI partition as the disk tool makes it, so a clone's rebuilt table fits an equal disk.
  mustRunHostTool({"sgdisk", "-a", "8", "-n", "1:40:+200M", "-t", "1:EF00", "-c", "1:EFI System Partition", "-n", "2:0:+40M", "-t",
       "2:0700", "-n", "3:0:+96M", "-t", "3:4200", image});
  addEfi(d, image, 200 * kMiB);
  // The EFI partition begins at sector 40, so the next one begins at 40 + 409600 = 409640. That is
  // a multiple of 8 but not of 2048, which is why sgdisk is told to align to 8; its default would
  // shift the partitions away from these offsets.
  const uint64_t ntfs = (40 + 200 * 2048) * kSector, ldm = ntfs + 40 * kMiB;
  addVolume(d, image, ntfs, 30 * kMiB, true, 16);
  addData(d, image, ntfs + 30 * kMiB, 10 * kMiB, 17);
  addVolume(d, image, ldm, 40 * kMiB, true, 18);
  addVolume(d, image, ldm + 48 * kMiB, 40 * kMiB, true, 19);
  addData(d, image, ldm + 95 * kMiB, kMiB, 20);
  // Keeps the entry of the NTFS volume, which works only because that volume was added before the
  // two in the LDM partition.
  d.freeClusters.resize(1);  // the LDM partition is not one volume
}

// An EBR whose link to the next one is its third entry: systems that read
// two entries lose every logical behind it.
void linkInThirdEntry(LayoutDisk& d, const std::string& image) {
  // Links count from the start of the extended partition, data entries from their own EBR. Here
  // the link 204800 leads to 36864 + 204800 = 241664, and the data there begins at 241664 + 2048 =
  // 243712. The addVolume calls use these absolute sectors and must change along with the entries.
  putEntry(image, 0, 0, 0x07, 2048, 32768);
  putEntry(image, 0, 1, 0x05, 36864, 290816);
  putEntry(image, 36864, 0, 0x0C, 2048, 81920);
  putEntry(image, 36864, 2, 0x05, 204800, 86016);
  putEntry(image, 241664, 0, 0x07, 2048, 81920);
  addVolume(d, image, 2048 * kSector, 32768 * kSector, true, 40);
  addVolume(d, image, 38912 * kSector, 81920 * kSector, false, 41);
  addVolume(d, image, 243712 * kSector, 81920 * kSector, true, 42);
}

// A logical in the first EBR's third entry, far in front of the next one.
void dataInThirdEntry(LayoutDisk& d, const std::string& image) {
  // The extended partition starts at 2048, where the first EBR also sits. Its third entry puts a
  // logical at 2048 + 20480 = 22528, while the link leads to 2048 + 204800 = 206848, far behind
  // that logical's end at 104448.
  putEntry(image, 0, 0, 0x0F, 2048, 325632);
  putEntry(image, 2048, 0, 0x83, 2048, 4096);
  putEntry(image, 2048, 1, 0x05, 204800, 120832);
  putEntry(image, 2048, 2, 0x07, 20480, 81920);
  putEntry(image, 206848, 0, 0x0C, 2048, 81920);
  addData(d, image, 4096 * kSector, 4096 * kSector, 43);
  addVolume(d, image, 22528 * kSector, 81920 * kSector, true, 44);
  addVolume(d, image, 208896 * kSector, 81920 * kSector, false, 45);
}

// A primary of type 0 that has a start and a size, behind the others.
void untypedPrimary(LayoutDisk& d, const std::string& image) {
  putEntry(image, 0, 0, 0x0C, 2048, 81920);
  putEntry(image, 0, 1, 0x00, 133120, 81920);
  addVolume(d, image, 2048 * kSector, 81920 * kSector, false, 46);
  addVolume(d, image, 133120 * kSector, 81920 * kSector, true, 47);
  // Removes the entry added last, so the volume in the untyped partition must stay the last one
  // added.
  d.freeClusters.pop_back();  // its type tells nothing: it goes whole
}

// The first EBR's first entry is empty and its second links on (sfdisk
// says "omitting empty partition (5)" before its JSON).
void emptyFirstEntry(LayoutDisk& d, const std::string& image) {
  // The link 4096 leads to 36864 + 4096 = 40960, and the data of that EBR starts 2048 sectors
  // later, at 43008. A reader that stops at the empty first entry misses this volume.
  putEntry(image, 0, 0, 0x07, 2048, 32768);
  putEntry(image, 0, 1, 0x05, 36864, 290816);
  putEntry(image, 36864, 1, 0x05, 4096, 86016);
  putEntry(image, 40960, 0, 0x0C, 2048, 81920);
  addVolume(d, image, 2048 * kSector, 32768 * kSector, true, 48);
  addVolume(d, image, 43008 * kSector, 81920 * kSector, false, 49);
}

// A GPT and a hybrid MBR: 0xEE over the GPT's own sectors, then partition 2's entry.
void hybridMbr(LayoutDisk& d, const std::string& image) {
  // The second partition takes the first free aligned sector, 2048 + 81920 = 83968, which is the
  // offset used for its volume below.
  mustRunHostTool({"sgdisk", "-n", "1:2048:+40M", "-t", "1:0700", "-n", "2:0:+40M", "-t", "2:0700", image});
  mustRunHostTool({"sgdisk", "-h", "2", image});
  addVolume(d, image, 2048 * kSector, 40 * kMiB, true, 50);
  addVolume(d, image, (2048 + 40 * 2048) * kSector, 40 * kMiB, false, 51);
}

// An EFI system partition of 300 MiB, larger than the disk tool makes one.
void largeEfi(LayoutDisk& d, const std::string& image) {
  mustRunHostTool({"sgdisk", "-a", "8", "-n", "1:40:+300M", "-t", "1:EF00", "-c", "1:EFI System Partition", "-n",
                   "2:0:+40M", "-t", "2:0700", image});
  addEfi(d, image, 300 * kMiB);
  addVolume(d, image, (40 + 300 * 2048) * kSector, 40 * kMiB, true, 52);
}

// Cuts the volume out into a file, since the file tools here are given a volume that starts at
// byte 0. The flags make skip and count bytes, not blocks. Callers reuse one scratch path, so the
// result is good only until the next call.
std::string volumeFile(const std::string& image, const LayoutVolume& v, const std::string& scratch) {
  std::filesystem::remove(scratch);
  mustRunHostTool({"dd", "if=" + image, "of=" + scratch, "bs=1M", "skip=" + std::to_string(v.offset),
       "count=" + std::to_string(v.bytes), "iflag=skip_bytes,count_bytes", "conv=sparse", "status=none"});
  return scratch;
}

// A failed read is not reported here; it shows as content that differs from the expected one. The
// old output is removed first, so a failing mcopy cannot pass off the previous file as this one.
std::string fileOf(const std::string& volume, const LayoutVolume& v, const std::string& name, const TempDir& dir) {
  if (v.ntfs) return runHostTool({"ntfscat", volume, name}).out;
  const std::string out = dir / "out";
  std::filesystem::remove(out);
  if (!runHostTool({"mcopy", "-n", "-i", volume, "::" + name, out}).ok()) return "(unreadable)";
  return readFile(out);
}

}  // namespace

std::string readRange(const std::string& path, uint64_t offset, uint64_t length) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(length, '\0');
  f.read(bytes.data(), static_cast<std::streamsize>(length));
  // Cut to what was really read, so a range past the end compares as shorter instead of as zeros.
  // A file that cannot be opened gives an empty string.
  bytes.resize(static_cast<size_t>(f.gcount()));
  return bytes;
}

const char* layoutDiskName(Kind kind) {
  // There is no default, so a compiler that warns about unhandled enum values points out a kind
  // without a name here.
  switch (kind) {
    case Kind::DeletedFirstLogical: return "MBR whose first logical partition was deleted";
    case Kind::LogicalsOutOfOrder: return "MBR with logicals out of disk order, EBRs far from their data";
    case Kind::MbrDynamic: return "MBR dynamic disk (0x42) with two volumes and its database";
    case Kind::GptDynamic: return "GPT dynamic disk (LDM data) with two volumes";
    case Kind::VolumesSmallerThanPartitions: return "NTFS and FAT32 smaller than their partitions";
    case Kind::EfiFirst: return "GPT from an EFI partition: NTFS smaller than its partition, LDM data";
    case Kind::LinkInThirdEntry: return "MBR whose first EBR links on in its third entry";
    case Kind::DataInThirdEntry: return "MBR with a logical in an EBR's third entry";
    case Kind::UntypedPrimary: return "MBR with a primary of type 0 holding NTFS";
    case Kind::EmptyFirstEntry: return "MBR whose first EBR has an empty first entry and a link on";
    case Kind::HybridMbr: return "GPT with a hybrid MBR, 0xEE first";
    case Kind::LargeEfi: return "GPT from an EFI partition of 300 MiB";
  }
  return "?";
}

LayoutDisk makeLayoutDisk(const std::string& image, Kind kind) {
  LayoutDisk d;
  d.kind = kind;
  switch (kind) {
    // The sizes are tied to the sector numbers in the builders. In three of the 160 MiB kinds the
    // extended partition ends at sector 327680, exactly the end of the disk, so a smaller size
    // would leave it hanging over.
    case Kind::EfiFirst: d.bytes = 352 * kMiB; break;
    case Kind::LargeEfi: d.bytes = 400 * kMiB; break;
    case Kind::DeletedFirstLogical:
    case Kind::LogicalsOutOfOrder:
    case Kind::LinkInThirdEntry:
    case Kind::DataInThirdEntry:
    case Kind::EmptyFirstEntry: d.bytes = 160 * kMiB; break;
    default: d.bytes = 128 * kMiB; break;
  }
  // Must name each kind whose builder uses sgdisk, since the GPT checks run only when this is set.
  d.gpt = kind == Kind::GptDynamic || kind == Kind::EfiFirst || kind == Kind::HybridMbr || kind == Kind::LargeEfi;
  // An old image must go first: truncate would keep its contents, and the sparse dd writes count
  // on zeros underneath.
  std::filesystem::remove(image);
  mustRunHostTool({"truncate", "-s", std::to_string(d.bytes), image});
  switch (kind) {
    case Kind::DeletedFirstLogical: deletedFirstLogical(d, image); break;
    case Kind::LogicalsOutOfOrder: logicalsOutOfOrder(d, image); break;
    case Kind::MbrDynamic: mbrDynamic(d, image); break;
    case Kind::GptDynamic: gptDynamic(d, image); break;
    case Kind::VolumesSmallerThanPartitions: volumesSmallerThanPartitions(d, image); break;
    case Kind::EfiFirst: efiFirst(d, image); break;
    case Kind::LinkInThirdEntry: linkInThirdEntry(d, image); break;
    case Kind::DataInThirdEntry: dataInThirdEntry(d, image); break;
    case Kind::UntypedPrimary: untypedPrimary(d, image); break;
    case Kind::EmptyFirstEntry: emptyFirstEntry(d, image); break;
    case Kind::HybridMbr: hybridMbr(d, image); break;
    case Kind::LargeEfi: largeEfi(d, image); break;
  }
  return d;
}

std::vector<std::string> partxList(const std::string& image) {
  std::vector<std::string> lines;
  std::istringstream in(runHostTool({"partx", "--show", "-g", "-o", "NR,START,SECTORS,TYPE", image}).out);
  // Splitting on blanks and joining with single spaces removes the column padding, which may
  // differ between two images.
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string number, start, sectors, type;
    words >> number >> start >> sectors >> type;
    lines.push_back(number + " " + start + " " + sectors + " " + type);
  }
  return lines;
}

std::string tableChecks(const std::string& image, bool gpt) {
  std::string out = runHostTool({"sfdisk", "-V", image}).out;
  if (gpt) out += runHostTool({"sgdisk", "-v", image}).out;
  // Both tools may name the image they looked at, and with the path gone the words on source and
  // target can be compared directly.
  for (size_t at; (at = out.find(image)) != std::string::npos;) out.erase(at, image.size());
  return out;
}

std::vector<std::string> sfdiskDump(const std::string& image) {
  std::vector<std::string> lines;
  std::istringstream in(runHostTool({"sfdisk", "-d", image}).out);
  for (std::string line; std::getline(in, line);) {
    // A partition line begins with the device name followed by its number, so "disk.img1 :
    // start=..." is kept as "1 : start=...". The number stays because a copy must keep the
    // numbering too.
    if (line.rfind(image, 0) == 0) {
      lines.push_back(line.substr(image.size()));
    } else if (line.rfind("device:", 0) != 0 && line.rfind("last-lba:", 0) != 0 && !line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

namespace {

// Partitions as sfdisk reads them, in disk order, the EFI system partition left out.
std::vector<std::pair<uint64_t, uint64_t>> dataPartitions(const std::string& image) {
  // Parsing is told not to throw. Output that is not JSON gives a discarded value, which is no
  // object, and the function returns an empty list.
  const auto json = nlohmann::json::parse(runHostTool({"sfdisk", "--json", image}).out, nullptr, false);
  std::vector<std::pair<uint64_t, uint64_t>> parts;
  if (!json.is_object()) return parts;
  for (const auto& p : json["partitiontable"]["partitions"]) {
    // This is the GPT type of an EFI system partition. MBR types are short hex codes, so on an MBR
    // nothing is left out.
    if (p.value("type", "") == "C12A7328-F81F-11D2-BA4B-00A0C93EC93B") continue;
    parts.emplace_back(p.value("start", uint64_t{0}) * kSector, p.value("size", uint64_t{0}) * kSector);
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}

std::optional<std::pair<uint64_t, uint64_t>> efiPartition(const std::string& image) {
  const auto json = nlohmann::json::parse(runHostTool({"sfdisk", "--json", image}).out, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  for (const auto& p : json["partitiontable"]["partitions"])
    if (p.value("type", "") == "C12A7328-F81F-11D2-BA4B-00A0C93EC93B")
      return std::pair(p.value("start", uint64_t{0}) * kSector, p.value("size", uint64_t{0}) * kSector);
  return std::nullopt;
}

// The files of volume `v`, read back from `image` (and fsck.fat -n clean for FAT).
void expectFiles(const std::string& image, const LayoutVolume& v) {
  TempDir dir;
  const std::string volume = volumeFile(image, v, dir / "volume.img");
  // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so a mismatch does not print megabytes
  // of binary content.
  for (const auto& [name, content] : v.files)
    EXPECT_TRUE(fileOf(volume, v, name, dir) == content) << name << " of the volume at byte " << v.offset;
  if (!v.ntfs) {
    const auto checked = runHostTool({"fsck.fat", "-n", volume});
    EXPECT_EQ(checked.exitStatus, 0) << checked.out;
  }
}

// Every file of every volume and every data range, read on the target at
// `moved(offset)`.
void expectContents(const std::string& source, const std::string& target, const LayoutDisk& disk,
                    const std::function<uint64_t(uint64_t)>& moved) {
  TempDir dir;
  // Taken by value because the offset is changed for the target. The length stays that of the
  // source volume, even where the target's partition is larger.
  for (LayoutVolume v : disk.volumes) {
    v.offset = moved(v.offset);
    const std::string volume = volumeFile(target, v, dir / "volume.img");
    for (const auto& [name, content] : v.files)
      EXPECT_TRUE(fileOf(volume, v, name, dir) == content) << name << " of the volume at byte " << v.offset;
  }
  for (const auto& [offset, length] : disk.data)
    EXPECT_TRUE(readRange(target, moved(offset), length) == readRange(source, offset, length)) << "data at byte " << offset;
}

}  // namespace

void expectLayoutDiskCopied(const std::string& source, const std::string& target, const LayoutDisk& disk,
                            bool sameSize) {
  const std::vector<std::string> table = sfdiskDump(source);
  // If sfdisk failed on both images, the two dumps would be empty and equal. Asking for more than
  // three lines keeps that from passing as a match.
  EXPECT_GT(table.size(), 3u) << "the source has no table";
  EXPECT_EQ(sfdiskDump(target), table);
  EXPECT_EQ(partxList(target), partxList(source));
  // Asked of the target alone and at any size: sgdisk also checks that the backup table sits at
  // the end of the disk, which a copy onto a larger disk has to move.
  if (disk.gpt) {
    const std::string verify = runHostTool({"sgdisk", "-v", target}).out;
    EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
  }
  // The tools also report free space, which depends on the size of the disk, so their words are
  // comparable only between equal disks.
  if (sameSize) EXPECT_EQ(tableChecks(target, disk.gpt), tableChecks(source, disk.gpt));
  expectContents(source, target, disk, [](uint64_t offset) { return offset; });
  if (disk.efi) expectFiles(target, *disk.efi);
  // On a GPT disk this range holds the backup table, and on the MBR dynamic disk the database. On
  // a larger target the backup table belongs elsewhere.
  if (sameSize)
    EXPECT_TRUE(readRange(target, disk.bytes - kMiB, kMiB) == readRange(source, disk.bytes - kMiB, kMiB))
        << "the disk's last MiB";
}

void expectLayoutDiskRebuilt(const std::string& source, const std::string& target, const LayoutDisk& disk) {
  const auto from = dataPartitions(source), to = dataPartitions(target);
  // Partitions are paired by index from here on, so a differing count has to end the check before
  // the loops read past the shorter list.
  ASSERT_EQ(to.size(), from.size()) << "partitions on the target";
  for (size_t i = 0; i < from.size(); ++i) EXPECT_GE(to[i].second, from[i].second) << "partition " << i;
  if (disk.efi) {
    const auto efi = efiPartition(target);
    ASSERT_TRUE(efi) << "the target has no EFI system partition";
    // Place and size come from the target, as the disk tool chooses both; only the files must
    // match the source.
    LayoutVolume v = *disk.efi;
    v.offset = efi->first;
    v.bytes = efi->second;
    expectFiles(target, v);
  }
  // Finds the source partition holding the byte and keeps the distance from its start. Data 30 MiB
  // into the first partition is read 30 MiB into the target's first one, wherever that begins.
  expectContents(source, target, disk, [&](uint64_t offset) {
    for (size_t i = 0; i < from.size(); ++i)
      if (offset >= from[i].first && offset < from[i].first + from[i].second) return offset - from[i].first + to[i].first;
    // An offset outside the listed partitions fails the test but is returned unchanged, so the
    // remaining ranges are still compared.
    ADD_FAILURE() << "byte " << offset << " lies in no partition";
    return offset;
  });
}

}  // namespace vctest
