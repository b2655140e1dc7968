#include "FuncLayer/LibPartitionTable/PartitionTable.h"

#include <gtest/gtest.h>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"
#include "support/TempDir.h"

namespace {

using QMX::PartitionTable;
using QMX::TableError;

constexpr uint64_t kMiB = 1 << 20;

void tool(const std::vector<std::string>& argv, const std::string& input = "") {
  vctest::ToolResult r = vctest::runTool(argv, input);
  ASSERT_EQ(r.status, 0) << r.out;
}

void makeMbr(const std::string& img) { tool({"sfdisk", "-q", img}, "start=2048, size=2048, type=c\n"); }

class FactoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<PartitionTable> load() {
    dev = std::make_unique<DiskDevice>(img, nullptr);
    return PartitionTable::Load(dev.get(), &error);
  }

  vctest::TempDir dir;
  std::string img = dir / "disk.img";
  std::unique_ptr<DiskDevice> dev;
  TableError error;
};

TEST_F(FactoryTest, BlankDiskHasNoTable) {
  vctest::makeSparse(img, 4 * kMiB);
  EXPECT_EQ(load(), nullptr);
  EXPECT_FALSE(error);
}

TEST_F(FactoryTest, PicksTheKindOfTheDisk) {
  vctest::fromTemplate("factory-gpt", 4 * kMiB,
                       [](const std::string& t) { tool({"sgdisk", "-o", "-n", "1:2048:+1M", t}); }, img);
  auto gpt = load();
  EXPECT_NE(dynamic_cast<QMX::GptPartitionTable*>(gpt.get()), nullptr);
  EXPECT_EQ(gpt->GetPartitionCount(), 1u);

  vctest::fromTemplate("factory-mbr", 4 * kMiB, makeMbr, img);
  auto mbr = load();
  EXPECT_NE(dynamic_cast<QMX::MbrPartitionTable*>(mbr.get()), nullptr);
  EXPECT_EQ(mbr->GetPartition(0)->GetFirstLBA(), 2048u);
}

TEST_F(FactoryTest, ProtectiveEntryInTheSecondSlotIsNeither) {
  vctest::fromTemplate("factory-mbr", 4 * kMiB, makeMbr, img);
  std::string e(16, '\0');
  e[4] = static_cast<char>(0xEE);
  vctest::writeAt(img, 446 + 16, e);
  EXPECT_EQ(load(), nullptr);
  EXPECT_FALSE(error);
}

TEST_F(FactoryTest, UnreadableDiskIsAnErrorAndGptIsNotTried) {
  vctest::makeSparse(img, 100);
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(error.kind, TableError::Kind::Read);
  EXPECT_EQ(error.message, "Load: Read MBR failed");
}

}  // namespace
