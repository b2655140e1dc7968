// bench_wipe IMAGE --method NAME --free-space on FAT32, exFAT and NTFS
// volumes made by their own tools (the exFAT one converted from a FAT32 with
// files by bench_fat2exfat), whose free blocks hold old bytes (a deleted
// file, or what lay there before the volume): the check tool passes, every
// file reads back the same through sleuthkit, and every block sleuthkit's
// blkls calls unallocated reads zero, as many bytes as the bench says it
// wiped. A volume not cleanly unmounted is refused untouched until it is
// repaired. A bad command line runs nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

vc::ProcessResult run(const std::vector<std::string>& argv, size_t maxOutput = 0) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  spec.timeout = std::chrono::minutes(3);
  if (maxOutput) spec.maxOutputBytes = maxOutput;
  return vc::ProcessRunner::shared().run(spec);
}

std::string bench(const std::string& name) { return std::string(VC_BIN_DIR) + "/" + name; }

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file sleuthkit recovers from the volume (allocated ones only), by
// path, with its digest.
std::map<std::string, std::string> files(const std::string& image, const fs::path& out) {
  fs::remove_all(out);
  EXPECT_TRUE(run({"tsk_recover", "-a", image, out}).ok());
  std::map<std::string, std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    found[fs::relative(e.path(), out)] = run({"sha256sum", e.path()}).out.substr(0, 64);
  }
  return found;
}

struct Unallocated {
  uint64_t bytes = 0, nonZero = 0;
};
// What blkls reads from the unallocated blocks, counted as it streams.
Unallocated unallocated(const std::string& image) {
  const auto all = run({"sh", "-c", "blkls \"$0\" | wc -c", image});
  const auto nonZero = run({"sh", "-c", "blkls \"$0\" | tr -d '\\000' | wc -c", image});
  EXPECT_TRUE(all.ok() && nonZero.ok());
  return {std::stoull(all.out), std::stoull(nonZero.out)};
}

void makeVolume(const std::string& kind, const std::string& image, const fs::path& dir) {
  // exFAT is converted from a FAT32, which the converter wants of 200 MiB
  // at least; the image is sparse, its old bytes are the deleted file's.
  const uint64_t bytes = kind == "NTFS" ? 80ull << 20 : 220ull << 20;
  if (kind == "NTFS") std::ofstream(image, std::ios::binary) << std::string(bytes, '\xA5');
  else ASSERT_TRUE(run({"truncate", "-s", std::to_string(bytes), image}).ok());
  std::mt19937 random(5);
  std::string one(700000, '\0'), two(3000, '\0');
  for (auto& c : one) c = static_cast<char>(random());
  for (auto& c : two) c = static_cast<char>(random());
  std::ofstream(dir / "one", std::ios::binary) << one;
  std::ofstream(dir / "two", std::ios::binary) << two;
  if (kind == "NTFS") {
    ASSERT_TRUE(run({"mkntfs", "-F", "-Q", "-q", image}).ok());
    ASSERT_TRUE(run({"ntfscp", "-q", image, dir / "one", "one"}).ok());
    ASSERT_TRUE(run({"ntfscp", "-q", image, dir / "two", "two"}).ok());
    return;
  }
  ASSERT_TRUE(run({"mkfs.fat", "-F", "32", image}).ok());
  ASSERT_TRUE(run({"mmd", "-i", image, "::Folder"}).ok());
  ASSERT_TRUE(run({"mcopy", "-i", image, dir / "one", "::Folder/one"}).ok());
  ASSERT_TRUE(run({"mcopy", "-i", image, dir / "two", "::two"}).ok());
  ASSERT_TRUE(run({"mcopy", "-i", image, dir / "one", "::gone"}).ok());
  ASSERT_TRUE(run({"mdel", "-i", image, "::gone"}).ok());
  if (kind == "exFAT") {
    const auto converted = run({bench("bench_fat2exfat"), image});
    ASSERT_TRUE(converted.ok()) << converted.out << converted.err;
  }
}

bool checks(const std::string& kind, const std::string& image) {
  if (kind == "FAT32") return run({"fsck.fat", "-n", image}).ok();
  if (kind == "exFAT") return run({"fsck.exfat", "-n", image}).ok();
  return run({"ntfsfix", "-n", image}).ok();
}

class BenchWipeFreeSpace : public ::testing::TestWithParam<std::string> {};

TEST_P(BenchWipeFreeSpace, KeepsEveryFileAndLeavesOnlyZerosInTheFreeBlocks) {
  const std::string kind = GetParam();
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  makeVolume(kind, image, dir.path());
  ASSERT_TRUE(checks(kind, image));
  const auto before = files(image, dir / "before");
  ASSERT_GE(before.size(), 2u);
  const Unallocated old = unallocated(image);
  ASSERT_GT(old.nonZero, 0u) << "the free blocks hold old bytes";

  const auto wiped = run({bench("bench_wipe"), image, "--method", "onePassZeros", "--free-space"});
  ASSERT_TRUE(wiped.ok()) << wiped.out << wiped.err;
  EXPECT_NE(wiped.out.find("free space of the " + std::string(kind == "FAT32" ? "FAT" : kind) + " volume"),
            std::string::npos)
      << wiped.out;
  EXPECT_TRUE(checks(kind, image));
  EXPECT_EQ(files(image, dir / "after"), before);
  const Unallocated now = unallocated(image);
  EXPECT_EQ(now.bytes, old.bytes);
  EXPECT_EQ(now.nonZero, 0u) << "a free block keeps old bytes";
  EXPECT_NE(wiped.out.find("wiped " + std::to_string(now.bytes) + " bytes"), std::string::npos) << wiped.out;
}

INSTANTIATE_TEST_SUITE_P(Volumes, BenchWipeFreeSpace, ::testing::Values("FAT32", "exFAT", "NTFS"),
                         [](const auto& info) { return info.param; });

// ntfsfix schedules a check the way an unclean unmount does, by the dirty
// flag; `ntfsfix -d` clears it again.
TEST(BenchWipeFreeSpaceRefusal, AVolumeNotCleanlyUnmountedIsLeftAsItIsUntilRepaired) {
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  makeVolume("NTFS", image, dir.path());
  ASSERT_TRUE(run({"ntfsfix", image}).ok());
  const std::string before = run({"sha256sum", image}).out.substr(0, 64);
  const auto refused = run({bench("bench_wipe"), image, "--method", "onePassZeros", "--free-space"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.out.find("not cleanly unmounted"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("nothing was written"), std::string::npos) << refused.out;
  EXPECT_EQ(run({"sha256sum", image}).out.substr(0, 64), before);

  ASSERT_TRUE(run({"ntfsfix", "-d", image}).ok());
  const auto files = [&](const char* name) { return run({"ntfscat", image, name}, 1 << 20).out; };
  const std::string one = files("one"), two = files("two");
  const auto wiped = run({bench("bench_wipe"), image, "--method", "onePassZeros", "--free-space"});
  EXPECT_TRUE(wiped.ok()) << wiped.out << wiped.err;
  EXPECT_EQ(files("one"), one);
  EXPECT_EQ(files("two"), two);
  EXPECT_EQ(unallocated(image).nonZero, 0u);
}

TEST(BenchWipeCommandLine, AVolumeWithoutReadableFreeSpaceAndBadArgumentsWriteNothing) {
  vctest::TempDir dir;
  const std::string image = dir / "plain.img";
  std::ofstream(image, std::ios::binary) << std::string(1 << 20, '\x5A');
  const auto refused = run({bench("bench_wipe"), image, "--method", "onePassZeros", "--free-space"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.out.find("nothing was written"), std::string::npos) << refused.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{image, "--method", "onePassZeros", "--free"},
        std::vector<std::string>{image, "--free-space", "--method", "onePassZeros"}}) {
    std::vector<std::string> argv{bench("bench_wipe")};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(run(argv).exitStatus, 2);
  }
  EXPECT_EQ(readFile(image), std::string(1 << 20, '\x5A'));
}

}  // namespace
