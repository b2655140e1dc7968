// The readers on a disk of the simulated Mac: device names resolve through
// the machine, and a partition's slot is the number of its device name.
#include <gtest/gtest.h>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"
#include "support/MacsimMachine.h"

namespace {

// The partition numbers run against the disk order, so a reader that numbered partitions by
// position would swap the two slices. Text written at each partition's first sector shows which
// bytes a slice really reaches.
TEST(MacsimDiskTest, SlotsNameTheSameBytesAsTheMachine) {
  vctest::MacsimMachine mac(vctest::MacsimMachine::Kind::Empty);
  const std::string image = mac.makeImage("gpt.img", 64 << 20);
  // Partition 2 starts at sector 2048 and takes 8 MiB, or 16384 sectors; partition 1 starts behind
  // it at 30720 with 8192 sectors.
  vctest::ToolResult made = vctest::runTool({"sgdisk", "-o", "-n", "2:2048:+8M", "-t", "2:0700", "-n",
                                             "1:30720:+4M", "-t", "1:0700", image});
  ASSERT_EQ(made.status, 0) << made.out;
  vctest::writeAt(image, 2048 * 512, "slot two");
  vctest::writeAt(image, 30720 * 512, "slot one");
  const std::string disk = mac.attach(image);
  ASSERT_FALSE(disk.empty());

  DiskDevice dev("/dev/" + disk);
  std::unique_ptr<QMX::PartitionTable> table = QMX::PartitionTable::Load(&dev);
  ASSERT_NE(table, nullptr);
  for (uint32_t slot : {1u, 2u}) {
    QMX::Partition* p = table->GetPartitionBySlot(slot);
    ASSERT_NE(p, nullptr);
    CDiskIO slice("/dev/" + disk + "s" + std::to_string(slot));
    int error = 0;
    // The slice reports its size in sectors, so it compares directly with the table's length.
    EXPECT_EQ(slice.GetDiskSize(&error), p->GetLengthLBA());
    char sector[512];
    ASSERT_EQ(slice.ReadAt(0, sector, sizeof sector), 512);
    EXPECT_EQ(std::string(sector, 8), slot == 1 ? "slot one" : "slot two");
  }

  // Dropping the calls recorded so far makes sure that the last one seen below stems from Mount.
  mac.clearCalls();
  EXPECT_TRUE(DiskDevice::Mount("/dev/" + disk));
  std::vector<nlohmann::json> calls = mac.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_NE(calls.back().dump().find("mountDisk"), std::string::npos) << calls.back().dump();
}

TEST(MacsimDiskTest, LogicalPartitionsCountFromFive) {
  vctest::MacsimMachine mac(vctest::MacsimMachine::Kind::Empty);
  const std::string image = mac.makeImage("mbr.img", 64 << 20);
  // The type 5 line becomes slot 2 and the two lines inside its range become logical partitions.
  // These are 5 and 6 although slots 3 and 4 stay empty.
  vctest::ToolResult made = vctest::runTool(
      {"sfdisk", "-q", "--no-reread", image},
      "start=2048, size=8192, type=7\nstart=20480, size=40960, type=5\nstart=22528, size=4096, type=b\n"
      "start=28672, size=4096, type=7\n");
  ASSERT_EQ(made.status, 0) << made.out;
  // The marker goes to the first sector of the second logical partition, which must be reachable
  // both as slot 6 and as the slice named s6.
  vctest::writeAt(image, 28672 * 512, "logical six");
  const std::string disk = mac.attach(image);
  ASSERT_FALSE(disk.empty());

  DiskDevice dev("/dev/" + disk);
  std::unique_ptr<QMX::PartitionTable> table = QMX::PartitionTable::Load(&dev);
  ASSERT_NE(table, nullptr);
  QMX::Partition* six = table->GetPartitionBySlot(6);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->GetFirstLBA(), 28672u);
  CDiskIO slice("/dev/" + disk + "s6");
  char sector[512];
  ASSERT_EQ(slice.ReadAt(0, sector, sizeof sector), 512);
  EXPECT_EQ(std::string(sector, 11), "logical six");
}

}  // namespace
