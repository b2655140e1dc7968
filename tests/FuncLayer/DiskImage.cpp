/*
 * Builds disk images by running external tools on sparse files, and reads or patches their bytes
 * at given offsets. An image that is slow to make is built once, kept in a template folder, and
 * handed out as copies that carry over only the data extents, so a test may damage its own copy
 * freely. The void helpers report trouble through fatal gtest assertions, which end the helper but
 * not the calling test; readAt returns a shorter or empty string instead.
 */
#include "FuncLayer/DiskImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace vctest {

ToolResult runTool(const std::vector<std::string>& argv, const std::string& input) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.stdinData = input;
  spec.mergeStderr = true;
  spec.timeout = std::chrono::minutes(2);
  vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  ToolResult out;
  out.out = r.out + r.startError;
  // Only a normal exit yields the tool's own status; a failed start, a timeout or a signal all
  // become -1.
  out.status = r.started && !r.timedOut && r.termSignal == 0 ? r.exitStatus : -1;
  return out;
}

void makeSparse(const std::string& path, uint64_t bytes) {
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
  ::close(fd);
}

void writeAt(const std::string& path, uint64_t offset, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string readAt(const std::string& path, uint64_t offset, size_t length) {
  std::string out(length, '\0');
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  ssize_t n = ::pread(fd, out.data(), length, static_cast<off_t>(offset));
  ::close(fd);
  // A read that crosses the end of the file returns only the bytes that exist, so callers can't
  // assume `length` bytes.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

void copySparse(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  ASSERT_GE(in, 0) << from;
  const off_t size = ::lseek(in, 0, SEEK_END);
  makeSparse(to, static_cast<uint64_t>(size));
  int out = ::open(to.c_str(), O_WRONLY);
  std::vector<char> buf(1 << 20);
  // SEEK_DATA returns -1 once no data follows, which ends the loop. The end of the file counts as
  // a hole, so `hole` is found even for data that runs to the end.
  for (off_t at = ::lseek(in, 0, SEEK_DATA); at >= 0 && at < size;) {
    const off_t hole = ::lseek(in, at, SEEK_HOLE);
    for (off_t pos = at; pos < hole;) {
      const ssize_t n = ::pread(in, buf.data(), std::min<off_t>(buf.size(), hole - pos), pos);
      ASSERT_GT(n, 0);
      ASSERT_EQ(::pwrite(out, buf.data(), static_cast<size_t>(n), pos), n);
      pos += n;
    }
    at = ::lseek(in, hole, SEEK_DATA);
  }
  ::close(in);
  ::close(out);
}

void fromTemplate(const std::string& key, uint64_t bytes,
                  const std::function<void(const std::string&)>& make, const std::string& dest) {
  // Both live until the process exits. Only `key` is looked up: a later call with the same key
  // ignores `bytes` and `make`, so the key must stand for both. It also becomes a file name.
  static TempDir templates;
  static std::map<std::string, std::string> made;
  auto it = made.find(key);
  if (it == made.end()) {
    const std::string path = templates / (key + ".img");
    makeSparse(path, bytes);
    make(path);
    it = made.emplace(key, path).first;
  }
  copySparse(it->second, dest);
}

nlohmann::json sfdiskTable(const std::string& path) {
  ToolResult r = runTool({"sfdisk", "--json", path});
  EXPECT_EQ(r.status, 0) << r.out;
  // Notes such as "omitting empty partition (6)" come before the JSON.
  const size_t json = r.out.find('{');
  if (json == std::string::npos) return nlohmann::json::object();
  return nlohmann::json::parse(r.out.substr(json), nullptr, false)["partitiontable"];
}

void makeEbrChainDisk(const std::string& path) {
  makeSparse(path, 32 << 20);
  const ToolResult r = runTool({"sfdisk", "-q", "--no-reread", path},
                               "label: dos\n"
                               "start=2048,size=50000,type=5\n"
                               "start=2050,size=50,type=83\n"
                               "start=3000,size=50,type=0\n"
                               "start=4000,size=50,type=7\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // Each boot record ends with its signature in the last two bytes of a 512-byte sector: for
  // sector 2048, at byte 1049086.
  for (uint64_t ebr : kChainEbrs) ASSERT_EQ(readAt(path, ebr * 512 + 510, 2), "\x55\xAA") << ebr;
}

// Scans back over the trailing digits; a name without them makes stoul throw.
uint32_t nodeNumber(const std::string& node) {
  size_t i = node.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(node[i - 1]))) --i;
  return static_cast<uint32_t>(std::stoul(node.substr(i)));
}

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // Starts at the highest byte: 78 56 34 12 gives 0x12345678. The cast keeps bytes from 0x80 up
  // from being sign-extended.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

uint64_t le64(const std::string& b, size_t at) {
  // The high half is widened first, since shifting a 32-bit value by 32 is undefined.
  return le32(b, at) | (uint64_t{le32(b, at + 4)} << 32);
}

// Overwrites in place and never grows the string, which must already hold at + 4 bytes.
void putLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putLe64(std::string& b, size_t at, uint64_t v) {
  putLe32(b, at, static_cast<uint32_t>(v));
  putLe32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace vctest
