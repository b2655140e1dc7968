// DeviceReader reads a block device past the cache, whatever the buffer,
// offset and length, and reads an image on a plain file system through it.
#include "Platform/DeviceReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "support/LoopDevice.h"
#include "support/TempDir.h"

namespace {

using vc::DeviceReader;
using vc::UniqueFd;

// 3 MiB and 1,536 bytes: the device's end is no multiple of a page.
constexpr size_t kBytes = (3u << 20) + 1536;

std::string patternFile(const std::string& path) {
  std::mt19937 random(81);
  std::string bytes(kBytes, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  vctest::writeFile(path, bytes);
  return bytes;
}

// What `reader` reads of [offset, offset + length), into a buffer `skew`
// bytes past a page boundary.
std::string readThrough(DeviceReader& reader, uint64_t offset, size_t length, size_t skew) {
  char* page = static_cast<char*>(std::aligned_alloc(4096, (length + skew + 4095) / 4096 * 4096 + 4096));
  const int64_t n = reader.read(offset, page + skew, length);
  std::string got = n < 0 ? std::string("failed") : std::string(page + skew, static_cast<size_t>(n));
  std::free(page);
  return got;
}

struct Piece {
  uint64_t offset;
  size_t length;
  size_t skew;
};

// Aligned and not, within one piece of the reader's own buffer and across
// several, and past the end (read short).
const Piece kPieces[] = {
    {0, 4096, 0},        {512, 512, 0},         {4096, 1u << 20, 0},   {1000, 3000, 7},
    {4095, (2u << 20) + 3, 1}, {kBytes - 700, 700, 0}, {kBytes - 1536, 4096, 0}, {kBytes, 512, 0},
};

TEST(DeviceReader, ReadsABlockDevicePastTheCacheWhateverTheAlignment) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  vctest::TempDir dir;
  const std::string bytes = patternFile(dir / "disk.img");
  vctest::LoopDevice loop(dir / "disk.img", 512);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  const UniqueFd fd(::open(loop.path().c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(fd);
  int error = 0;
  auto reader = DeviceReader::of(fd.get(), &error);
  ASSERT_TRUE(reader) << std::strerror(error);
  EXPECT_TRUE(reader->direct());
  for (const Piece& p : kPieces) {
    SCOPED_TRACE("at " + std::to_string(p.offset) + ", " + std::to_string(p.length) + " bytes");
    const std::string want = p.offset >= kBytes ? std::string() : bytes.substr(p.offset, p.length);
    EXPECT_TRUE(readThrough(*reader, p.offset, p.length, p.skew) == want);
  }
}

TEST(DeviceReader, ReadsAnImageOnAPlainFileSystemThroughIt) {
  vctest::TempDir dir;
  const std::string bytes = patternFile(dir / "disk.img");
  const UniqueFd fd(::open((dir / "disk.img").c_str(), O_WRONLY | O_CLOEXEC));
  int error = 0;
  auto reader = DeviceReader::of(fd.get(), &error);
  ASSERT_TRUE(reader) << std::strerror(error);
  EXPECT_FALSE(reader->direct());
  for (const Piece& p : kPieces) {
    const std::string want = p.offset >= kBytes ? std::string() : bytes.substr(p.offset, p.length);
    EXPECT_TRUE(readThrough(*reader, p.offset, p.length, p.skew) == want) << p.offset;
  }
}

}  // namespace
