/*
 * Exercises CDiskIO against real files in a temporary folder, comparing what its calls return with
 * the bytes that reach the image. The fixture builds a sparse image for each test; a test then
 * opens it by path, moves data in 512-byte blocks and checks the file through separate helpers.
 * Messages count as behaviour too, so stdout, stderr and the daily log are captured before the
 * call that might write to them.
 */
#include "FuncLayer/DiskParse/CDiskIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "FuncLayer/DailyLogFile.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"
#include "support/TempDir.h"

namespace {

using vctest::readAt;
using vctest::TempDir;
using vctest::writeAt;

class CDiskIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = dir / "disk.img";
    // 1 MiB is 2048 blocks of 512 bytes, so 2047 is the last valid block number in the tests
    // below.
    vctest::makeSparse(image, 1 << 20);
  }
  TempDir dir;
  std::string image;
};

TEST_F(CDiskIOTest, PlainFileHas512ByteBlocksWithoutAMessage) {
  // Capture starts before the constructor, so a message printed while the path is being opened
  // would also fail the test.
  testing::internal::CaptureStderr();
  CDiskIO io(image, nullptr);
  EXPECT_EQ(io.GetBlockSize(), 512);
  int error = 0;
  EXPECT_EQ(io.GetDiskSize(&error), 2048u);
  EXPECT_EQ(io.GetNumHeads(), 255);
  EXPECT_EQ(io.GetNumSecsPerTrack(), 63);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The search resumes one character after each hit, so overlapping matches are counted too.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The warning goes to the log, once per device object and image: no bell,
// nothing on the terminal, however often the size is asked (a table Load asks
// twice).
TEST_F(CDiskIOTest, FileSizeNotAMultipleOf512CountsWholeBlocksAndWarnsInTheLog) {
  vctest::DailyLogFile log;
  const std::string warning = "is not a multiple of 512 bytes!";
  const std::string odd = dir / "odd.img";
  // 2 MiB is 4096 blocks; the 100 bytes left over do not count as a block.
  vctest::makeSparse(odd, 2 * 1024 * 1024 + 100);
  vctest::ToolResult r = vctest::runTool({"sfdisk", "-q", "--no-reread", odd}, "start=2048, size=8, type=7\n");
  ASSERT_EQ(r.status, 0) << r.out;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CDiskIO io(nullptr);
  ASSERT_EQ(io.OpenForRead(odd), 1);
  int error = 0;
  EXPECT_EQ(io.GetDiskSize(&error), 4096u);
  EXPECT_EQ(io.GetDiskSize(&error), 4096u);
  EXPECT_EQ(count(log.text(), warning), 1u) << log.text();
  DiskDevice dev(odd, nullptr);
  // Taken after construction and before Load, so the later comparison shows only what Load itself
  // adds to the log.
  const size_t opened = count(log.text(), warning);  // one for each of its devices
  std::unique_ptr<QMX::PartitionTable> table = QMX::PartitionTable::Load(&dev);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetPartitionCount(), 1u);
  // With one partition in the table, asking for index 1 must give null and not a stale or empty
  // entry.
  EXPECT_EQ(table->GetPartition(1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(count(log.text(), warning), opened) << log.text();
  EXPECT_EQ(log.text().find('\a'), std::string::npos);
}

TEST_F(CDiskIOTest, ShortWritePadsTheBlockWithZerosAndReportsTheLengthAsked) {
  // Filled with 'x' because a sparse image already reads as zeros, which would hide missing
  // padding.
  writeAt(image, 512, std::string(512, 'x'));
  CDiskIO io(image, nullptr);
  std::string data(100, 'a');
  // All 512 bytes of block 1 change, yet the result is 100, so a caller can compare it with the
  // length it passed.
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
  // The pointer is valid, so only the zero length can stop the write; padding an empty write would
  // turn the block into zeros.
  char none = 'a';
  EXPECT_EQ(io.WriteAt(1, &none, 0), 0);
  EXPECT_EQ(readAt(image, 512, 512), std::string(512, 'x'));
}

TEST_F(CDiskIOTest, ReadsStopAtTheEndOfTheImage) {
  CDiskIO io(image, nullptr);
  std::vector<char> buf(1024);
  // Block 2047 has 512 of the 1024 bytes asked for. Starting exactly at the end, block 2048, gives
  // 0 and not an error.
  EXPECT_EQ(io.ReadAt(2047, buf.data(), buf.size()), 512);
  EXPECT_EQ(io.ReadAt(2048, buf.data(), buf.size()), 0);
}

TEST_F(CDiskIOTest, ChangingDirectionKeepsThePositionSoBlockZeroIsSafe) {
  // If the reopen reset the position, the write meant for block 3 would land here and destroy the
  // marker.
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
  // Success must not rewind: a fresh descriptor would start at byte 0 and the next read would
  // return zeros, not the text at block 1.
  EXPECT_EQ(io.OpenForRead(image), 1);
  char buf[6];
  EXPECT_EQ(io.Read(buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "second");
}

TEST_F(CDiskIOTest, MissingPathIsReportedAndForgotten) {
  vctest::DailyLogFile log;
  const std::string missing = dir / "missing.img";
  testing::internal::CaptureStderr();
  CDiskIO io(nullptr);
  EXPECT_EQ(io.OpenForRead(missing), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(log.text().find("Problem opening " + missing +
                            " for reading! Error is 2. The specified file does not exist!"),
            std::string::npos)
      << log.text();
  // The failed open clears the name, which is why the Read below returns 0 and does not try the
  // path again.
  EXPECT_EQ(io.GetName(), "");
  char buf[512];
  EXPECT_EQ(io.Read(buf, sizeof buf), 0);  // no path left to reopen
}

// Only diskN and diskNsM (with or without /dev/ and r) are device names: a
// file of such a name in the working folder is never opened in its place,
// and every other name is an ordinary path.
TEST_F(CDiskIOTest, OnlyDiskNAndDiskNsMAreDeviceNames) {
  // The working folder belongs to the whole process, so it is restored below. The loops use
  // EXPECT, which does not leave the function on failure and so still reaches that restore.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::vector<std::string> devices = {"disk7", "disk7s1", "rdisk7", "rdisk7s1", "/dev/disk7", "/dev/rdisk7s1"};
  const std::vector<std::string> files = {"disk.img", "disk", "diskette", "disk7.img", "disk7s", "disk7s1x",
                                          "rdisk.img", "disks7", "rdisk"};
  for (const std::string& name : devices) {
    // The bare names exist as real files, so a refusal can't be explained by a missing file. Names
    // under /dev/ are left uncreated.
    if (name[0] != '/') vctest::makeSparse(name, 4096);
    CDiskIO io(nullptr);
    EXPECT_EQ(io.OpenForRead(name), 0) << name;
    EXPECT_EQ(io.OpenForWrite(name), 0) << name;
  }
  for (const std::string& name : files) {
    vctest::makeSparse(name, 4096);
    CDiskIO io(nullptr);
    EXPECT_EQ(io.OpenForRead(name), 1) << name;
    int error = 0;
    EXPECT_EQ(io.GetDiskSize(&error), 8u) << name;
    EXPECT_EQ(io.WriteAt(1, "x", 1), 1) << name;
  }
  std::filesystem::current_path(before);
  // The explicit length keeps the NUL, so this also checks the padding after the single byte
  // written.
  EXPECT_EQ(readAt(dir / "disk.img", 512, 2), std::string("x\0", 2));
  EXPECT_EQ(readAt(dir / "disk7", 0, 4096), std::string(4096, '\0'));
}

TEST_F(CDiskIOTest, GivenGeometryIsAnsweredWithoutADevice) {
  GeometryInfo g;
  g.u32BytesPerSector = 4096;
  g.u64TotalSectors = 1000;
  CDiskIO io(g, nullptr);
  // Starts nonzero so that the 0 checked below proves GetDiskSize sets it on success.
  int error = 1;
  EXPECT_EQ(io.GetBlockSize(), 4096);
  EXPECT_EQ(io.GetDiskSize(&error), 1000u);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(io.IsOpen());
}

TEST_F(CDiskIOTest, DiskSyncFlushesAnOpenImage) {
  vctest::DailyLogFile log;
  CDiskIO io(image, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(io.DiskSync(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(log.text().find("You should reboot or remove the drive."), std::string::npos) << log.text();
}

}  // namespace
