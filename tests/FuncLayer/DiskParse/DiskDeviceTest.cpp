/*
 * Checks sector reads and writes through DiskDevice on a 64-sector image. Reading works right
 * after construction, while writing needs a successful Open first. Results are counts of sectors,
 * not bytes, and the file is read back separately to confirm them.
 */
#include "FuncLayer/DiskParse/DiskDevice.h"

#include <gtest/gtest.h>

#include "FuncLayer/DiskImage.h"
#include "support/TempDir.h"

namespace {

using vctest::readAt;
using vctest::TempDir;
using vctest::writeAt;

class DiskDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = dir / "disk.img";
    vctest::makeSparse(image, 64 * 512);
    writeAt(image, 0, std::string(512, 'A'));
  }
  TempDir dir;
  std::string image;
};

TEST_F(DiskDeviceTest, ReadsWholeSectorsAndStopsAtTheEnd) {
  DiskDevice dev(image, nullptr);
  std::vector<char> buf(1024);
  EXPECT_EQ(dev.ReadSector(buf.data(), 0, 1), 1u);
  EXPECT_EQ(std::string(buf.data(), 512), std::string(512, 'A'));
  EXPECT_EQ(dev.ReadSector(buf.data(), 63, 2), 1u);  // only one sector is left
  EXPECT_EQ(dev.ReadSector(buf.data(), 64, 1), 0u);
  EXPECT_EQ(dev.GetTotalSectors(), 64u);
}

TEST_F(DiskDeviceTest, WritesNeedOpen) {
  DiskDevice dev(image, nullptr);
  std::string data(1024, 'w');
  testing::internal::CaptureStderr();
  // The refused write must leave the file untouched as well as return 0, hence the check of the
  // bytes before Open.
  EXPECT_EQ(dev.WriteSector(data.data(), 5, 2), 0u);
  EXPECT_EQ(readAt(image, 5 * 512, 1024), std::string(1024, '\0'));
  ASSERT_TRUE(dev.Open());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dev.WriteSector(data.data(), 5, 2), 2u);
  EXPECT_EQ(readAt(image, 5 * 512, 1024), data);
  // Sectors 63 and 64 are asked for but 63 is the last, so the whole write is refused; a read of
  // the same range returns 1.
  EXPECT_EQ(dev.WriteSector(data.data(), 63, 2), 0u);  // would grow the image
  EXPECT_EQ(dev.GetTotalSectors(), 64u);
}

TEST_F(DiskDeviceTest, OpenFailsOnAPathThatCannotBeOpened) {
  testing::internal::CaptureStderr();
  DiskDevice dev(dir / "missing.img", nullptr);
  EXPECT_FALSE(dev.Open());
  testing::internal::GetCapturedStderr();
}

}  // namespace
