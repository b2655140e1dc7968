/*
 * Makes a disk image whose first sector still holds the boot code of a former whole-disk FAT32
 * volume while a partition table beside it describes a new NTFS partition. The disk is formatted
 * as FAT32 first, then partitioned, filled with an NTFS volume built in a separate file, and
 * finally given its old boot bytes back. staleDiskPartitionBytes is the one source of the
 * partition's length, so writing the table, building the volume and checking the files later
 * agree, provided they get the same Table.
 */
#include "support/StaleBootSectorDisk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Platform/ProcessRunner.h"
#include "support/HostTools.h"
#include "support/TempDir.h"

namespace vctest {
namespace {

// The boot code area ends where the partition table begins: 446 bytes, then 64 of entries and 2 of
// signature fill the 512-byte sector. Putting back more would overwrite the new table.
constexpr size_t kKeptBootBytes = 446;

}  // namespace

void formatWholeDiskFat32(const std::string& image, uint64_t bytes) {
  mustRunHostTool({"truncate", "-s", std::to_string(bytes), image});
  mustRunHostTool({"mkfs.fat", "-F", "32", "-n", "OLDFAT", image});
  TempDir dir;
  writeFile(dir / "old.txt", "a file of the disk's former FAT32 volume\n");
  mustRunHostTool({"mcopy", "-i", image, dir / "old.txt", "::old.txt"});
}

using Table = StaleBootSectorDisk::Table;

namespace {

void setLe32(const std::string& path, uint64_t offset, uint32_t value) {
  std::string bytes(4, '\0');
  // Lowest byte first, as partition tables store numbers: 2048 becomes 00 08 00 00.
  for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char(value >> (8 * i));
  patchFile(path, offset, bytes);
}

constexpr uint64_t kFirstEntry = 446;
constexpr uint64_t kGptTailSectors = 34;  // backup entry array and header

void writeTable(const std::string& image, uint64_t bytes, Table table) {
  const uint64_t start = StaleBootSectorDisk::kPartitionSector;
  const uint64_t sectors = staleDiskPartitionBytes(bytes, table) / 512;
  const std::vector<std::string> sfdisk = {"sfdisk", "--quiet", "--no-reread", "--no-tell-kernel", "--wipe", "never", image};
  switch (table) {
    case Table::Mbr:
    case Table::MbrPastTheEnd:
      mustRunHostTool(sfdisk, "start=" + std::to_string(start) + ", type=7\n");
      // Bytes 12 to 15 of an MBR entry are its sector count, at 458 for the first entry. The entry
      // now claims 2048 sectors more than the image has behind its start.
      if (table == Table::MbrPastTheEnd) setLe32(image, kFirstEntry + 12, uint32_t(sectors + 2048));
      break;
    case Table::MbrVendorType:
      mustRunHostTool(sfdisk, "start=" + std::to_string(start) + ", size=" + std::to_string(sectors) + ", type=7\nstart=" +
                      std::to_string(start + sectors) + ", size=" + std::to_string(StaleBootSectorDisk::kVendorSectors) +
                      ", type=de\n");
      break;
    case Table::GptFullProtective:
      // sgdisk takes the old boot sector for an MBR and would convert it.
      mustRunHostTool({"sgdisk", "--zap-all", image});
      mustRunHostTool({"sgdisk", "-o", "-n", "1:" + std::to_string(start) + ":" + std::to_string(start + sectors - 1), "-t", "1:0700",
           image});
      // Done after sgdisk, which writes this protective entry itself. The count becomes the
      // largest 32-bit value whatever the size of the disk.
      setLe32(image, kFirstEntry + 12, 0xFFFFFFFF);
      break;
  }
}

}  // namespace

uint64_t staleDiskPartitionBytes(uint64_t bytes, Table table) {
  const uint64_t rest = bytes - StaleBootSectorDisk::kPartitionSector * 512;
  switch (table) {
    // Twice the vendor size is held back: once for the vendor partition right behind this one and
    // once as unused space at the end of the disk.
    case Table::MbrVendorType: return rest - StaleBootSectorDisk::kVendorSectors * 512 * 2;
    // Leaves 34 * 512 = 17408 bytes free at the end of the disk.
    case Table::GptFullProtective: return rest - kGptTailSectors * 512;
    default: return rest;
  }
}

const char* staleDiskTableName(Table table) {
  switch (table) {
    case Table::Mbr: return "Mbr";
    case Table::MbrVendorType: return "MbrVendorType";
    case Table::MbrPastTheEnd: return "MbrPastTheEnd";
    case Table::GptFullProtective: return "GptFullProtective";
  }
  return "?";
}

StaleBootSectorDisk partitionBesideBootSector(const std::string& image, Table table) {
  StaleBootSectorDisk disk;
  std::string boot(kKeptBootBytes, '\0');
  // Saved before writeTable, since the partitioning tools write to this sector.
  std::ifstream(image, std::ios::binary).read(boot.data(), long(boot.size()));
  const uint64_t start = StaleBootSectorDisk::kPartitionSector;
  const uint64_t bytes = std::filesystem::file_size(image);
  writeTable(image, bytes, table);
  const uint64_t length = staleDiskPartitionBytes(bytes, table);
  TempDir dir;
  const std::string ntfs = dir / "ntfs.img";
  mustRunHostTool({"truncate", "-s", std::to_string(length), ntfs});
  // The volume is built at the start of its own file, so mkntfs is told the sector where it will
  // begin on the disk.
  mustRunHostTool({"mkntfs", "-F", "-Q", "-q", "-L", "NEWNTFS", "-p", std::to_string(start), ntfs});
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "file" + std::to_string(i) + ".txt";
    std::string content;
    // The files grow from 40 lines to 480, and each line names its file and number, so misplaced
    // content shows in a comparison.
    for (int line = 0; line < 40 * i; ++line) content += name + " line " + std::to_string(line) + "\n";
    writeFile(dir / name, content);
    mustRunHostTool({"ntfscp", "-q", ntfs, dir / name, name});
    disk.files.emplace_back(name, content);
  }
  // The partition's bytes are the new volume's alone: its zeros too, so the
  // area is emptied first and only the rest is written.
  const std::string offset = std::to_string(start * 512);
  mustRunHostTool({"fallocate", "--punch-hole", "--offset", offset, "--length", std::to_string(length), image});
  // The seek is counted in bytes, not in 1 MiB blocks, and notrunc keeps whatever lies behind the
  // partition, such as a backup GPT.
  mustRunHostTool({"dd", "if=" + ntfs, "of=" + image, "bs=1M", "seek=" + offset, "oflag=seek_bytes", "conv=notrunc,sparse",
       "status=none"});
  // Whatever the partitioning tool kept, the old boot sector stands in front
  // of the table.
  patchFile(image, 0, boot);
  return disk;
}

void expectStaleDiskFilesIntact(const std::string& image, const StaleBootSectorDisk& disk, Table table) {
  TempDir dir;
  const std::string partition = dir / "partition.img";
  const uint64_t length = staleDiskPartitionBytes(std::filesystem::file_size(image), table);
  // Offset and count are both in bytes here, so exactly the partition is cut out even when its
  // length is no multiple of 1 MiB.
  mustRunHostTool({"dd", "if=" + image, "of=" + partition, "bs=1M", "skip=" + std::to_string(StaleBootSectorDisk::kPartitionSector * 512),
       "count=" + std::to_string(length), "iflag=skip_bytes,count_bytes", "status=none"});
  for (const auto& [name, content] : disk.files) EXPECT_EQ(runHostTool({"ntfscat", partition, name}).out, content) << name;
}

StaleBootSectorDisk makeStaleBootSectorDisk(const std::string& image, uint64_t bytes, Table table) {
  formatWholeDiskFat32(image, bytes);
  return partitionBesideBootSector(image, table);
}

}  // namespace vctest
