/*
 * Feeds disk images to DiskParse::GetPartitionType and compares the number it returns. Each table
 * entry prepares a sparse image with real partitioning or formatting tools, often patches a few
 * bytes, and names the expected result. The parameterized test then opens the image through
 * CDiskIO and probes it. A separate test covers a missing image and a handle left in write mode.
 */
#include "FuncLayer/DiskParse/DiskParse.h"

#include <gtest/gtest.h>

#include <functional>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "support/StaleBootSectorDisk.h"
#include "support/TempDir.h"

namespace {

using vctest::runTool;
using vctest::writeAt;

constexpr uint64_t kMiB = 1 << 20;

// The image already exists, zero-filled and with the given size, when make is called; make only
// has to add content.
struct ProbeCase {
  const char* name;
  uint64_t size;
  std::function<void(const std::string&)> make;
  int expected;
};

// ASSERT needs a function returning void, and it leaves only this helper: the calling lambda goes
// on after a failure.
void mkfs(const std::vector<std::string>& argv) {
  vctest::ToolResult r = runTool(argv);
  ASSERT_EQ(r.status, 0) << r.out;
}

void gptDisk(const std::string& img) {
  vctest::fromTemplate("probe-gpt", 4 * kMiB, [](const std::string& t) { mkfs({"sgdisk", "-o", "-n", "1:2048:+1M", t}); },
                       img);
}

// The two signature bytes without any partition entry are enough for result 2, while an all-zero
// disk gives 0.
void withSignature(const std::string& img) { writeAt(img, 510, "\x55\xAA"); }

std::string wipe(size_t n) { return std::string(n, '\0'); }

const ProbeCase kCases[] = {
    {"Blank", 4 * kMiB, [](const std::string&) {}, 0},
    {"Mbr", 4 * kMiB,
     [](const std::string& img) {
       vctest::ToolResult r = runTool({"sfdisk", "-q", img}, "start=2048, size=2048, type=c\n");
       ASSERT_EQ(r.status, 0) << r.out;
     },
     2},
    {"Gpt", 4 * kMiB, gptDisk, 3},
    {"GptWithBlockOneWiped", 4 * kMiB,
     [](const std::string& img) {
       gptDisk(img);
       // Only the primary header in sector 1 is gone; the backup in the last sector still makes
       // this a GPT disk.
       writeAt(img, 512, wipe(512));
     },
     3},
    {"ProtectiveWithoutHeadersAndJump", 4 * kMiB,
     [](const std::string& img) {
       gptDisk(img);
       writeAt(img, 512, wipe(512));
       // With the last sector wiped too, neither header is left. The first byte then decides: a
       // jump opcode, 0xEB, gives 1, and the zero written in the next case gives 2.
       writeAt(img, 4 * kMiB - 512, wipe(512));
       writeAt(img, 0, "\xEB");
     },
     1},
    {"ProtectiveWithoutHeaders", 4 * kMiB,
     [](const std::string& img) {
       gptDisk(img);
       writeAt(img, 512, wipe(512));
       writeAt(img, 4 * kMiB - 512, wipe(512));
       // The length is given explicitly because a string built from the literal "\0" would be
       // empty.
       writeAt(img, 0, std::string(1, '\0'));
     },
     2},
    {"FatNamedMsdos", 64 * kMiB,
     [](const std::string& img) {
       mkfs({"mkfs.fat", "-F", "32", img});
       // Bytes 3 to 10 hold the maker's name. This case and the next change only that field and
       // expect the same result.
       writeAt(img, 3, "MSDOS5.0");
     },
     6},
    {"FatNamedBsd", 64 * kMiB,
     [](const std::string& img) {
       mkfs({"mkfs.fat", "-F", "32", img});
       writeAt(img, 3, "BSD  4.4");
     },
     6},
    {"ExFat", 8 * kMiB, [](const std::string& img) { mkfs({"mkfs.exfat", img}); }, 5},
    {"Ntfs", 8 * kMiB, [](const std::string& img) { mkfs({"mkntfs", "-F", "-Q", "-q", img}); }, 7},
    // A valid table wins over any maker's name in front of it.
    {"MbrWhoseBootCodeSaysNtfs", 4 * kMiB,
     [](const std::string& img) {
       vctest::ToolResult r = runTool({"sfdisk", "-q", img}, "start=2048, size=2048, type=7\n");
       ASSERT_EQ(r.status, 0) << r.out;
       writeAt(img, 3, "NTFS    ");
     },
     2},
    {"TableBesideAnOldFatBootSector", vctest::StaleBootSectorDisk::kBytes,
     [](const std::string& img) {
       vctest::makeStaleBootSectorDisk(img);
       writeAt(img, 3, "MSDOS5.0");
     },
     2},
    {"FatWithAStandInTable", 64 * kMiB,
     [](const std::string& img) {
       // This option makes mkfs.fat put a partition table into the boot sector itself, yet the
       // disk must still count as a FAT volume.
       mkfs({"mkfs.fat", "-F", "32", "--mbr=y", img});
       writeAt(img, 3, "MSDOS5.0");
     },
     6},
    {"SignatureOnly", 4 * kMiB, withSignature, 2},
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, ClassifiesWhatTheDiskStartsWith) {
  vctest::TempDir dir;
  const std::string img = dir / "disk.img";
  vctest::makeSparse(img, GetParam().size);
  GetParam().make(img);
  CDiskIO io(img, nullptr);
  EXPECT_EQ(DiskParse::GetPartitionType(&io), GetParam().expected);
  // Probing must leave the handle open, since the caller still owns it and may go on using it.
  EXPECT_TRUE(io.IsOpen());
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Disks, ProbeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeEdgeTest, UnreadableDeviceAndWriteHandle) {
  vctest::TempDir dir;
  testing::internal::CaptureStderr();
  CDiskIO missing(dir / "missing.img", nullptr);
  // An image that can't be opened gives 0, the same answer as a blank disk.
  EXPECT_EQ(DiskParse::GetPartitionType(&missing), 0);
  testing::internal::GetCapturedStderr();

  // A handle open for writing is reopened for reading.
  const std::string img = dir / "disk.img";
  vctest::makeSparse(img, 4 * kMiB);
  gptDisk(img);
  CDiskIO io(img, nullptr);
  testing::internal::CaptureStderr();
  ASSERT_EQ(io.OpenForWrite(), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(DiskParse::GetPartitionType(&io), 3);
  EXPECT_FALSE(io.IsWritable());
}

}  // namespace
