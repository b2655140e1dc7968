// A disk partitioned after it held one whole-disk FAT32 volume keeps that
// volume's boot sector in front of its table and the old FAT behind it.
// blkid still calls it FAT32, but the table is what the disk holds: the old
// FAT would call the NTFS partition's clusters free, so a free-space wipe of
// the whole disk is refused before a byte is written.
#include <gtest/gtest.h>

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

}  // namespace
