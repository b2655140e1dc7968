#include "FuncLayer/DiskParse/CDiskIO.h"

#include <gtest/gtest.h>

#include "FuncLayer/DiskImage.h"
#include "support/TempDir.h"

namespace {

using vctest::readAt;
using vctest::TempDir;
using vctest::writeAt;

class CDiskIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = dir / "disk.img";
    vctest::makeSparse(image, 1 << 20);
  }
  TempDir dir;
  std::string image;
};

TEST_F(CDiskIOTest, PlainFileHas512ByteBlocksWithoutAMessage) {
  testing::internal::CaptureStderr();
  CDiskIO io(image, nullptr);
  EXPECT_EQ(io.GetBlockSize(), 512);
  int error = 0;
  EXPECT_EQ(io.GetDiskSize(&error), 2048u);
  EXPECT_EQ(io.GetNumHeads(), 255);
  EXPECT_EQ(io.GetNumSecsPerTrack(), 63);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(CDiskIOTest, FileSizeNotAMultipleOf512CountsWholeBlocksAndWarns) {
  const std::string odd = dir / "odd.img";
  vctest::makeSparse(odd, 1000);
  CDiskIO io(nullptr);
  ASSERT_EQ(io.OpenForRead(odd), 1);
  testing::internal::CaptureStderr();
  int error = 0;
  EXPECT_EQ(io.GetDiskSize(&error), 1u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Warning: File size is not a multiple of 512 bytes!"),
            std::string::npos);
}

TEST_F(CDiskIOTest, ShortWritePadsTheBlockWithZerosAndReportsTheLengthAsked) {
  writeAt(image, 512, std::string(512, 'x'));
  CDiskIO io(image, nullptr);
  std::string data(100, 'a');
  EXPECT_EQ(io.WriteAt(1, data.data(), data.size()), 100);
  EXPECT_EQ(readAt(image, 512, 512), data + std::string(412, '\0'));

  char buf[100] = {};
  EXPECT_EQ(io.ReadAt(1, buf, sizeof buf), 100);
  EXPECT_EQ(std::string(buf, 100), data);
  EXPECT_EQ(io.ReadAt(1, buf, 0), 0);
}

TEST_F(CDiskIOTest, AnEmptyWriteLeavesTheBlockAlone) {
  writeAt(image, 512, std::string(512, 'x'));
  CDiskIO io(image, nullptr);
  char none = 'a';
  EXPECT_EQ(io.WriteAt(1, &none, 0), 0);
  EXPECT_EQ(readAt(image, 512, 512), std::string(512, 'x'));
}

TEST_F(CDiskIOTest, ReadsStopAtTheEndOfTheImage) {
  CDiskIO io(image, nullptr);
  std::vector<char> buf(1024);
  EXPECT_EQ(io.ReadAt(2047, buf.data(), buf.size()), 512);
  EXPECT_EQ(io.ReadAt(2048, buf.data(), buf.size()), 0);
}

TEST_F(CDiskIOTest, ChangingDirectionKeepsThePositionSoBlockZeroIsSafe) {
  writeAt(image, 0, std::string(512, 'M'));
  CDiskIO io(image, nullptr);
  ASSERT_TRUE(io.Seek(3));
  std::string data(512, 'w');
  EXPECT_EQ(io.Write(data.data(), data.size()), 512);  // reopens write-only
  EXPECT_TRUE(io.IsWritable());
  EXPECT_EQ(readAt(image, 0, 512), std::string(512, 'M'));
  EXPECT_EQ(readAt(image, 3 * 512, 512), data);
}

TEST_F(CDiskIOTest, OpenForReadOnTheSamePathKeepsDescriptorAndPosition) {
  writeAt(image, 512, "second");
  CDiskIO io(image, nullptr);
  ASSERT_TRUE(io.Seek(1));
  EXPECT_EQ(io.OpenForRead(image), 1);
  char buf[6];
  EXPECT_EQ(io.Read(buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "second");
}

TEST_F(CDiskIOTest, MissingPathIsReportedAndForgotten) {
  const std::string missing = dir / "missing.img";
  testing::internal::CaptureStderr();
  CDiskIO io(nullptr);
  EXPECT_EQ(io.OpenForRead(missing), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Problem opening " + missing + " for reading! Error is 2.\nThe specified file does not exist!\n");
  EXPECT_EQ(io.GetName(), "");
  char buf[512];
  testing::internal::CaptureStderr();
  EXPECT_EQ(io.Read(buf, sizeof buf), 0);  // no path left to reopen
  testing::internal::GetCapturedStderr();
}

TEST_F(CDiskIOTest, MacDeviceNameUnknownToTheMachineIsRefused) {
  testing::internal::CaptureStderr();
  CDiskIO io(nullptr);
  EXPECT_EQ(io.OpenForRead("/dev/disk7"), 0);
  EXPECT_EQ(io.OpenForWrite("/dev/rdisk7s1"), 0);
  testing::internal::GetCapturedStderr();
}

TEST_F(CDiskIOTest, GivenGeometryIsAnsweredWithoutADevice) {
  GeometryInfo g;
  g.u32BytesPerSector = 4096;
  g.u64TotalSectors = 1000;
  CDiskIO io(g, nullptr);
  int error = 1;
  EXPECT_EQ(io.GetBlockSize(), 4096);
  EXPECT_EQ(io.GetDiskSize(&error), 1000u);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(io.IsOpen());
}

TEST_F(CDiskIOTest, DiskSyncFlushesAnOpenImage) {
  CDiskIO io(image, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(io.DiskSync(), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("You should reboot or remove the drive."),
            std::string::npos);
}

}  // namespace
