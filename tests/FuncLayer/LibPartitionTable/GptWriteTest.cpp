/*
 * Builds GPTs on scratch disks and lets sgdisk, sfdisk and a fresh GptPartitionTable judge what
 * was written. The calls build on each other: CreateHeader fixes the usable range,
 * CreatePartitionEntries checks the partitions against it, SetProtectiveMbr supplies the
 * protective MBR, and Save writes the table. The refusal test breaks that order or the ranges one
 * condition at a time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"
#include "support/LoopDevice.h"
#include "support/TempDir.h"

namespace {

using QMX::GptPartitionTable;
using QMX::Partition;
using QMX::PartitionType;

constexpr uint64_t kMiB = 1 << 20;

// A partition made of bare numbers, standing in for one read from an MBR. The raw type byte is
// cast to PartitionType, so a test can pass MBR type codes directly.
class Plain : public Partition {
 public:
  Plain(uint64_t first, uint64_t length, uint8_t type) : first_(first), length_(length), type_(type) {}
  uint64_t GetFirstLBA() const override { return first_; }
  uint64_t GetLengthLBA() const override { return length_; }
  PartitionType GetType() const override { return static_cast<PartitionType>(type_); }
  uint32_t GetSlot() const override { return 0; }

 private:
  uint64_t first_, length_;
  uint8_t type_;
};

// The elements of an initializer list are const and cannot be moved out, so each one is copied
// into its own heap object.
std::vector<std::unique_ptr<Partition>> partitions(std::initializer_list<Plain> list) {
  std::vector<std::unique_ptr<Partition>> out;
  for (const Plain& p : list) out.push_back(std::make_unique<Plain>(p));
  return out;
}

// Gives each test an open 32 MiB disk that already carries an MBR with one type 7 partition.
class GptWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vctest::makeSparse(img, 32 * kMiB);
    vctest::ToolResult r = vctest::runTool({"sfdisk", "-q", img}, "start=2048, size=8192, type=7\n");
    ASSERT_EQ(r.status, 0) << r.out;
    dev = std::make_unique<DiskDevice>(img, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(dev->Open());
    testing::internal::GetCapturedStderr();
  }

  // Order matters: img is built from dir, and dev, declared last, is destroyed first, before the
  // directory under it goes away.
  vctest::TempDir dir;
  std::string img = dir / "disk.img";
  std::unique_ptr<DiskDevice> dev;
};

TEST_F(GptWriteTest, ConvertedLayoutPassesSgdiskVerify) {
  QMX::MbrPartitionTable mbr(dev.get());
  ASSERT_TRUE(mbr.Load());
  GptPartitionTable gpt(dev.get());
  ASSERT_TRUE(gpt.CreateHeader());
  // The MBR types 07, 83 and 08 must come out as the GUIDs and names in types and names below, in
  // this order.
  ASSERT_TRUE(gpt.CreatePartitionEntries(
      partitions({{2048, 8192, 0x07}, {10240, 8192, 0x83}, {20480, 4096, 0x08}})));
  gpt.SetProtectiveMbr(mbr.MakeProtectiveMbr());
  ASSERT_TRUE(gpt.Save());

  vctest::ToolResult verify = vctest::runTool({"sgdisk", "-v", img});
  EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;
  const nlohmann::json table = vctest::sfdiskTable(img);
  EXPECT_EQ(table["label"], "gpt");
  const auto& p = table["partitions"];
  ASSERT_EQ(p.size(), 3u);
  const char* types[] = {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "0FC63DAF-8483-4772-8E79-3D69D8477DE4",
                         "48465300-0000-11AA-AA11-00306543ECAC"};
  const char* names[] = {"Microsoft basic data", "Linux filesystem", "Apple HFS/HFS+"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p[i]["type"], types[i]);
    EXPECT_EQ(p[i]["name"], names[i]);
  }
  EXPECT_EQ(p[1]["start"], 10240);
  EXPECT_EQ(p[1]["size"], 8192);
  // Each entry needs a unique GUID of its own, apart from the type GUID.
  EXPECT_NE(p[0]["uuid"], p[1]["uuid"]);

  // A second device and table read the disk itself, so nothing held in memory by gpt can make the
  // check pass. Load works here without a prior Open.
  DiskDevice again(img, nullptr);
  GptPartitionTable reread(&again);
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.GetPartitionCount(), 3u);
  EXPECT_EQ(reread.GetMainHeader().myLBA, 1u);
}

// On a disk of 4096-byte sectors the table counts in them: the 128 entries
// take 4 sectors, the usable area runs from sector 6 to 6 before the end,
// and sgdisk finds the table whole; read back, it loads with both halves.
TEST(GptWrite4k, BuildsTheTableInTheDisksOwnSectors) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  vctest::TempDir dir;
  const std::string img = dir / "disk4k.img";
  vctest::makeSparse(img, 32 * kMiB);
  vctest::LoopDevice loop(img, 4096);
  if (loop.path().empty()) GTEST_SKIP() << "losetup is not allowed here";
  {
    // The inner block ends the life of this device before sgdisk and the second reader look at the
    // disk.
    DiskDevice dev(loop.path(), nullptr, DiskDevice::Sectors::DeviceBlocks);
    ASSERT_TRUE(dev.Open());
    EXPECT_EQ(dev.GetSectorSize(), 4096u);
    GptPartitionTable gpt(&dev);
    ASSERT_TRUE(gpt.CreateHeader());
    EXPECT_EQ(gpt.GetFirstUsableLBA(), 6u);
    // 32 MiB make 8192 sectors: the backup header is at 8191 and its array at 8187 to 8190, which
    // leaves 8186 as the last usable one.
    EXPECT_EQ(gpt.GetLastUsableLBA(), 8192u - 6);
    ASSERT_TRUE(gpt.CreatePartitionEntries(partitions({{256, 2048, 0x07}})));
    // MakeProtectiveMbr is called here on a table that was never loaded.
    gpt.SetProtectiveMbr(QMX::MbrPartitionTable(&dev).MakeProtectiveMbr());
    ASSERT_TRUE(gpt.Save());
    EXPECT_FALSE(DiskDevice(loop.path(), nullptr).Open()) << "512-byte sectors only, by default";
  }
  vctest::ToolResult verify = vctest::runTool({"sgdisk", "-v", loop.path()});
  EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;
  DiskDevice again(loop.path(), nullptr, DiskDevice::Sectors::DeviceBlocks);
  GptPartitionTable reread(&again);
  ASSERT_TRUE(reread.Load());
  EXPECT_TRUE(reread.BackupMatches());
  ASSERT_EQ(reread.GetPartitionCount(), 1u);
  EXPECT_EQ(reread.GetPartition(0)->GetFirstLBA(), 256u);
  EXPECT_EQ(reread.GetPartition(0)->GetLengthLBA(), 2048u);
}

TEST_F(GptWriteTest, RefusesWhatItCannotBuild) {
  GptPartitionTable early(dev.get());
  EXPECT_FALSE(early.CreatePartitionEntries(partitions({{2048, 8, 0x07}})));  // no header yet

  GptPartitionTable gpt(dev.get());
  ASSERT_TRUE(gpt.CreateHeader());
  const uint64_t last = gpt.GetLastUsableLBA();
  // Nine sectors from last - 7 end at last + 1, a single sector too far; eight would just fit.
  EXPECT_FALSE(gpt.CreatePartitionEntries(partitions({{last - 7, 9, 0x07}})));
  EXPECT_FALSE(gpt.CreatePartitionEntries(partitions({{last + 2, 8, 0x07}})));  // over the backup array
  // Sector 10 lies before the usable area, inside the primary entry array.
  EXPECT_FALSE(gpt.CreatePartitionEntries(partitions({{10, 8, 0x07}})));
  EXPECT_FALSE(gpt.CreatePartitionEntries(partitions({{2048, 0, 0x07}})));
  std::vector<std::unique_ptr<Partition>> many;
  // One partition more than the 128 entries hold. They lie side by side from 2048 to 3079, so
  // neither overlap nor range can be the reason for the refusal.
  for (uint64_t i = 0; i < 129; ++i) many.push_back(std::make_unique<Plain>(2048 + 8 * i, 8, 0x83));
  EXPECT_FALSE(gpt.CreatePartitionEntries(many));
  EXPECT_FALSE(gpt.Save());  // nothing built

  // The entry asked for below lies in the usable range; it is the earlier Load on the same object
  // that makes CreatePartitionEntries refuse, even after a successful CreateHeader.
  GptPartitionTable loaded(dev.get());
  loaded.Load();
  ASSERT_TRUE(loaded.CreateHeader());
  EXPECT_FALSE(loaded.CreatePartitionEntries(partitions({{2048, 8, 0x07}})));
}

}  // namespace
