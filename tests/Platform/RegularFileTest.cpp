/*
 * Checks which files a bounded read accepts, and that a refused read leaves the caller's string
 * empty.
 */
#include "Platform/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "support/TempDir.h"

namespace {

using vc::RegularFile::Read;
using vctest::TempDir;

TEST(RegularFile, ReadsAPlainFileWithinItsLimit) {
  TempDir dir;
  vctest::writeFile(dir / "key", "0123456789");
  std::string out;
  EXPECT_EQ(vc::RegularFile::read(dir / "key", 10, out), Read::ok);
  EXPECT_EQ(out, "0123456789");
  // The limit is inclusive: ten bytes pass with 10 and fail with 9. `out` still holds the ten
  // digits here, so finding it empty shows that the refusal cleared it.
  EXPECT_EQ(vc::RegularFile::read(dir / "key", 9, out), Read::tooLarge);
  EXPECT_TRUE(out.empty());
  std::atomic<bool> cancelled{true};
  EXPECT_EQ(vc::RegularFile::read(dir / "key", 10, out, &cancelled), Read::cancelled);
  EXPECT_TRUE(out.empty());
}

// None of these is waited on or followed: each fails at once.
TEST(RegularFile, RefusesPipesLinksFoldersAndDevices) {
  TempDir dir;
  vctest::writeFile(dir / "key", "secret");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "key").c_str(), (dir / "link").c_str()), 0);
  // A pipe with no writer would block an ordinary open, and /dev/zero never ends.
  for (const std::string path : {dir / "pipe", dir / "link", dir.path(), std::string("/dev/zero"), dir / "absent"}) {
    std::string out = "left over";
    EXPECT_EQ(vc::RegularFile::read(path, 1 << 20, out), Read::failed) << path;
    EXPECT_TRUE(out.empty()) << path;
  }
}

}  // namespace
