// Simulated device names reach only their byte window of the backing image.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/DiskParse/DiskParse.h"
#include "Platform/DeviceNodes.h"
#include "Platform/DiskEvents.h"
#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using vctest::readAt;
using vctest::writeAt;

constexpr uint64_t kMiB = 1 << 20;

// An in-memory name table standing in for the system's device nodes. Lookup is by exact path, and
// a name that was not added resolves to nothing.
class ImageNodes : public vc::DeviceNodes {
 public:
  std::optional<vc::DeviceWindow> resolve(std::string_view path) const override {
    auto it = windows.find(std::string(path));
    if (it == windows.end()) return std::nullopt;
    return it->second;
  }
  // Offset and length are in bytes of the backing file. Adding a path again replaces its window.
  void add(const std::string& path, const std::string& backing, uint64_t offset, uint64_t length,
           uint32_t blockSize = 512, bool writable = true) {
    vc::DeviceWindow w;
    w.backingPath = backing;
    w.offset = offset;
    w.length = length;
    w.blockSize = blockSize;
    w.writable = writable;
    windows[path] = w;
  }
  std::map<std::string, vc::DeviceWindow> windows;
};

class DeviceWindowTest : public ::testing::Test {
 protected:
  // The disk and its slices share one 4 MiB file: s2 covers 1 to 2 MiB, and s3, read-only, covers
  // 2 to 3 MiB. A write running past the end of s2 would therefore show up at the start of s3.
  void SetUp() override {
    vctest::makeSparse(img, 4 * kMiB);
    writeAt(img, kMiB, "slice two");
    nodes.add("/dev/disk9", img, 0, 4 * kMiB);
    nodes.add("/dev/disk9s2", img, kMiB, kMiB);
    nodes.add("/dev/disk9s3", img, 2 * kMiB, kMiB, 512, false);
  }

  vctest::TempDir dir;
  std::string img = dir / "disk9.img";
  ImageNodes nodes;
};

TEST_F(DeviceWindowTest, PartitionNameReadsItsWindow) {
  CDiskIO io("/dev/disk9s2", &nodes);
  int error = 1;
  // The 1 MiB window gives 2048 blocks; the size of the backing file, 8192 blocks, must not show
  // through.
  EXPECT_EQ(io.GetDiskSize(&error), 2048u);
  EXPECT_EQ(error, 0);
  char buf[1024];
  ASSERT_EQ(io.ReadAt(0, buf, 512), 512);
  EXPECT_EQ(std::string(buf, 9), "slice two");
  EXPECT_EQ(io.ReadAt(2047, buf, sizeof buf), 512);  // the window ends after one block
  // A start beyond the end is an error, whereas a read that merely runs over the end is cut short.
  EXPECT_EQ(io.ReadAt(2049, buf, 512), -1);
  EXPECT_EQ(io.GetName(), "/dev/disk9s2");

  DiskDevice dev("/dev/disk9s2", &nodes);
  EXPECT_EQ(dev.GetTotalSectors(), 2048u);
  ASSERT_EQ(dev.ReadSector(buf, 0, 1), 1u);
  EXPECT_EQ(std::string(buf, 9), "slice two");
}

TEST_F(DeviceWindowTest, WritesStayInsideTheWindow) {
  CDiskIO io("/dev/disk9s2", &nodes);
  std::string data(1024, 'w');
  testing::internal::CaptureStderr();
  EXPECT_EQ(io.WriteAt(2047, data.data(), data.size()), 512);  // short: the rest is refused
  // Block 2048 is the first one outside the window, so nothing can be written and the result is
  // -1, not a short count.
  EXPECT_EQ(io.WriteAt(2048, data.data(), 512), -1);
  testing::internal::GetCapturedStderr();
  // The last block of s2 lies at 2 MiB - 512 and holds the data; the next 512 bytes belong to s3
  // and must still be zero.
  EXPECT_EQ(readAt(img, 2 * kMiB - 512, 512), std::string(512, 'w'));
  EXPECT_EQ(readAt(img, 2 * kMiB, 512), std::string(512, '\0'));
}

// A window whose end lies past the largest file offset: the sum must not
// wrap around to the start of the backing file.
TEST_F(DeviceWindowTest, AWindowBeyondTheLargestOffsetMovesNothing) {
  // The offset is 2^64 - 512, so block 1 would start at 2^64, which wraps to 0 in 64 bits. The 'm'
  // block at the start of the file shows whether a write went there.
  nodes.add("/dev/disk9s5", img, UINT64_MAX - 511, 2048);
  writeAt(img, 0, std::string(512, 'm'));
  CDiskIO io("/dev/disk9s5", &nodes);
  std::string data(512, 'w');
  char buf[512];
  testing::internal::CaptureStderr();
  EXPECT_EQ(io.ReadAt(1, buf, sizeof buf), -1);
  EXPECT_EQ(io.WriteAt(1, data.data(), data.size()), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(readAt(img, 0, 512), std::string(512, 'm'));
}

TEST_F(DeviceWindowTest, ReadOnlyDiskAndUnknownNamesCannotBeOpenedForWriting) {
  testing::internal::CaptureStderr();
  DiskDevice readOnly("/dev/disk9s3", &nodes);
  // Open asks for write access, so a window marked read-only makes it fail even though its backing
  // file can be written.
  EXPECT_FALSE(readOnly.Open());
  CDiskIO unknown(&nodes);
  EXPECT_EQ(unknown.OpenForRead("/dev/disk9s7"), 0);
  testing::internal::GetCapturedStderr();
}

TEST_F(DeviceWindowTest, FourKiBlockDisk) {
  const std::string big = dir / "disk8.img";
  vctest::makeSparse(big, 4 * kMiB);
  nodes.add("/dev/disk8", big, 0, 4 * kMiB, 4096);
  std::string mbr(512, '\0');
  // Byte 450 is the type field of the first partition entry (446 + 4), and 0xEE marks a protective
  // table for GPT.
  mbr[450] = static_cast<char>(0xEE);
  mbr[510] = 0x55;
  mbr[511] = static_cast<char>(0xAA);
  writeAt(big, 0, mbr);
  writeAt(big, 512, "EFI PART");  // where a 512-byte disk keeps it: not a header here

  CDiskIO io("/dev/disk8", &nodes);
  EXPECT_EQ(io.GetBlockSize(), 4096);
  int error = 0;
  EXPECT_EQ(io.GetDiskSize(&error), 1024u);
  // The header is looked for in block 1, which is byte 4096 on this disk. The text at byte 512 is
  // ignored, so the result is 2 until the header is written at 4096, and 3 afterwards.
  EXPECT_EQ(DiskParse::GetPartitionType(&io), 2);
  writeAt(big, 4096, "EFI PART");
  EXPECT_EQ(DiskParse::GetPartitionType(&io), 3);

  // Sector devices work in 512-byte sectors only.
  DiskDevice dev("/dev/disk8", &nodes);
  char sector[512];
  EXPECT_EQ(dev.ReadSector(sector, 0, 1), 0u);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dev.Open());
  testing::internal::GetCapturedStderr();
}

// Keeps each request and starts no process. It reports a successful start with the exit status
// chosen by the test, so success and failure can both be played through.
class RecordingRunner : public vc::ProcessRunner {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override {
    specs.push_back(spec);
    vc::ProcessResult r;
    r.started = true;
    r.exitStatus = exitStatus;
    return r;
  }
  std::vector<vc::ProcessSpec> specs;
  int exitStatus = 0;
};

// Bytes written to a disk of the machine are announced on its change
// counter when the writer closes the disk, so the device monitor looks again;
// reads, and writes to plain image files, announce nothing.
TEST(DeviceWindowMachineTest, WritesToAMachineDiskAreAnnouncedAtClose) {
  vctest::MacsimMachine machine;
  // Later checks are relative to this value, so the test does not depend on where the counter
  // starts.
  const uint64_t start = vc::DiskEvents::counter(machine.root());
  std::vector<char> block(512, 'x');
  {
    // The inner scope destroys the reader before the counter is compared, so a notice sent on
    // destruction would be seen.
    CDiskIO reader;
    ASSERT_TRUE(reader.OpenForRead("/dev/disk3s1"));
    EXPECT_EQ(reader.ReadAt(100, block.data(), block.size()), 512);
  }
  EXPECT_EQ(vc::DiskEvents::counter(machine.root()), start);
  CDiskIO writer;
  ASSERT_TRUE(writer.OpenForWrite("/dev/disk3s1"));
  EXPECT_EQ(writer.WriteAt(100, block.data(), block.size()), 512);
  EXPECT_EQ(vc::DiskEvents::counter(machine.root()), start) << "told once, when the writer is done";
  writer.Close();
  // One writing session moves the counter by 2. The second Close finds nothing left to announce,
  // so the value stays there.
  EXPECT_EQ(vc::DiskEvents::counter(machine.root()), start + 2) << "one whole change";
  writer.Close();
  EXPECT_EQ(vc::DiskEvents::counter(machine.root()), start + 2);

  CDiskIO image;
  ASSERT_TRUE(image.OpenForWrite(machine.makeImage("plain.img", kMiB)));
  EXPECT_EQ(image.WriteAt(0, block.data(), block.size()), 512);
  image.Close();
  EXPECT_EQ(vc::DiskEvents::counter(machine.root()), start + 2);
}

TEST(DiskDeviceMountTest, RunsTheDiskToolWithThePathAsOneArgument) {
  RecordingRunner runner;
  // The semicolon, spaces and quotes would split or run as commands in a shell; the path must
  // arrive as one unchanged argument.
  const std::string path = "/dev/disk9; touch 'x'";
  EXPECT_TRUE(DiskDevice::Mount(path, runner));
  ASSERT_EQ(runner.specs.size(), 1u);
  // Only the last path component is compared, so the folder of the tool may differ.
  EXPECT_EQ(runner.specs[0].program.substr(runner.specs[0].program.rfind('/') + 1), "diskutil");
  EXPECT_EQ(runner.specs[0].args, (std::vector<std::string>{"mountDisk", path}));
  EXPECT_GT(runner.specs[0].timeout.count(), 0);
  // The tool starts but exits with 1, and Mount must report that as failure.
  runner.exitStatus = 1;
  EXPECT_FALSE(DiskDevice::Mount("/dev/disk9", runner));
}

}  // namespace
