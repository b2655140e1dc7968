// A disk partitioned after it held one whole-disk FAT32 volume keeps that
// volume's boot sector in front of its table and the old FAT behind it.
// blkid still calls it FAT32, but the table is what the disk holds: the old
// FAT would call the NTFS partition's clusters free, so a free-space wipe of
// the whole disk is refused before a byte is written.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "WipeTestSupport.h"
#include "support/StaleBootSectorDisk.h"
#include "support/TempDir.h"

namespace {

using namespace wipetest;

// Every table some system reads counts, not only those the listing shows:
// a vendor's type, an entry past the disk, a GPT's full-size protective entry.
TEST(FreeSpaceWipeRefusal, ADiskWithATableBesideAnOldBootSectorIsLeftUntouched) {
  using Table = vctest::StaleBootSectorDisk::Table;
  for (Table table : {Table::Mbr, Table::MbrVendorType, Table::MbrPastTheEnd, Table::GptFullProtective}) {
    SCOPED_TRACE(vctest::staleDiskTableName(table));
    vctest::TempDir dir;
    const std::string image = dir / "disk.img";
    const auto disk = vctest::makeStaleBootSectorDisk(image, vctest::StaleBootSectorDisk::kBytes, table);
    if (table != Table::GptFullProtective) {
      EXPECT_EQ(tool({"blkid", "-p", "-o", "value", "-s", "TYPE", image}).out, "vfat\n");
    }
    const Bytes before = readAll(image);
    FileNodes nodes(image, before.size());
    DiskWiper::Services services;
    services.nodes = &nodes;
    services.guard = [](const vc::DeviceWindow&) { return false; };
    for (WipeMethod method : {WipeMethod::onePassZeros, WipeMethod::onePassRandom}) {
      const auto result = DiskWiper(services).Wipe("/dev/disk9", method, {}, DiskWiper::Scope::FreeSpace);
      EXPECT_EQ(result.code, DiskWiper::kPartitionedDisk) << result.text;
      EXPECT_NE(result.text.find("partition table"), std::string::npos) << result.text;
    }
    EXPECT_TRUE(readAll(image) == before) << "a byte of the partitioned disk changed";
    vctest::expectStaleDiskFilesIntact(image, disk, table);
  }
}

// The boot code of a volume Windows formats puts its messages' text over the
// entry area of sector 0: the first entry looks in use with a boot flag of 0,
// the others have letters for flags. The kernel and libblkid read no table
// there, so the disk is one bare NTFS volume and its free space is wiped.
TEST(FreeSpaceWipe, ABareNtfsWhoseBootCodeTextLiesOverTheEntriesIsWiped) {
  vctest::TempDir dir;
  const std::string image = dir / "disk.img";
  writeAll(image, Bytes(32u << 20, 0xA5));
  Bytes file(200000);
  std::mt19937 random(5);
  for (auto& b : file) b = static_cast<uint8_t>(random());
  writeAll(dir / "file", file);
  ASSERT_TRUE(tool({"mkntfs", "-F", "-Q", "-q", image}).ok());
  ASSERT_TRUE(tool({"ntfscp", "-q", image, dir / "file", "file"}).ok());

  Bytes disk = readAll(image);
  static constexpr char kText[] =
      "\r\nA disk read error occurred\0\r\nBOOTMGR is missing\0\r\nBOOTMGR is compressed\0"
      "\r\nPress Ctrl+Alt+Del to restart\r\n";
  std::memcpy(disk.data() + 397, kText, sizeof kText);
  ASSERT_EQ(disk[446], 0) << "the first entry's flag";
  ASSERT_EQ(disk[462], 'm') << "the second entry's flag";
  // Windows writes the same sector to the backup, after the volume's last sector.
  uint64_t sectors = 0;
  std::memcpy(&sectors, disk.data() + 40, 8);
  ASSERT_LE((sectors + 1) * 512, disk.size());
  std::memcpy(disk.data() + sectors * 512, disk.data(), 512);
  writeAll(image, disk);
  EXPECT_EQ(tool({"blkid", "-p", "-o", "value", "-s", "PTTYPE", image}).out, "") << "libblkid reads a table";
  EXPECT_EQ(tool({"blkid", "-p", "-o", "value", "-s", "TYPE", image}).out, "ntfs\n");

  FileNodes nodes(image, disk.size());
  const auto result =
      DiskWiper(unguarded(nodes)).Wipe("/dev/disk9", WipeMethod::onePassZeros, {}, DiskWiper::Scope::FreeSpace);
  ASSERT_TRUE(result.ok()) << result.text;
  EXPECT_GT(result.bytes, 16u << 20);
  EXPECT_TRUE(tool({"ntfsfix", "-n", image}).ok());
  const auto back = tool({"ntfscat", image, "file"}, 1 << 20);
  EXPECT_TRUE(Bytes(back.out.begin(), back.out.end()) == file) << "the file changed";
  EXPECT_EQ(std::memcmp(readAll(image).data(), disk.data(), 512), 0) << "the boot sector changed";
}

}  // namespace
