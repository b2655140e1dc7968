#include "image/ImageFile.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/RootSide.h"

namespace macsim::ImageFile {
namespace {

constexpr size_t kChunk = 1 << 20;

class Fd {
 public:
  Fd(const std::string& path, int flags) : fd_(RootSide::openBacking(path, flags)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool readFully(int fd, char* buf, size_t n, uint64_t off) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(off + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

bool writeFully(int fd, const char* buf, size_t n, uint64_t off) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(fd, buf + done, n - done, static_cast<off_t>(off + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool writeZeros(int fd, uint64_t off, uint64_t len) {
  std::vector<char> zeros(kChunk, 0);
  while (len > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(len, kChunk));
    if (!writeFully(fd, zeros.data(), n, off)) return false;
    off += n;
    len -= n;
  }
  return true;
}

bool zeroRange(int fd, uint64_t off, uint64_t len) {
  if (len == 0) return true;
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(off),
                  static_cast<off_t>(len)) == 0) {
    return true;
  }
  return writeZeros(fd, off, len);
}

// The next data extent of [pos, end) in `fd`: {start, stop}; start == end when none.
std::pair<uint64_t, uint64_t> nextData(int fd, uint64_t pos, uint64_t end) {
  off_t data = ::lseek(fd, static_cast<off_t>(pos), SEEK_DATA);
  if (data < 0) {
    if (errno == ENXIO) return {end, end};
    return {pos, end};  // no hole support: everything counts as data
  }
  uint64_t start = std::min<uint64_t>(static_cast<uint64_t>(data), end);
  off_t hole = ::lseek(fd, data, SEEK_HOLE);
  uint64_t stop = hole < 0 ? end : std::min<uint64_t>(static_cast<uint64_t>(hole), end);
  return {start, std::max(start, stop)};
}

bool allZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i]) return false;
  }
  return true;
}

}  // namespace

bool createSparse(const std::string& path, uint64_t size) {
  Fd fd(path, O_RDWR | O_CREAT | O_EXCL);
  return fd && ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0;
}

std::optional<Stamp> stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  Stamp s;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  s.inode = st.st_ino;
  return s;
}

bool isBlockDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

uint64_t sizeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  if (!S_ISBLK(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  Fd fd(path, O_RDONLY);
  uint64_t bytes = 0;
  if (!fd || ::ioctl(fd.get(), BLKGETSIZE64, &bytes) != 0) return 0;
  return bytes;
}

bool zeroWindow(const std::string& path, uint64_t offset, uint64_t length) {
  Fd fd(path, O_RDWR);
  return fd && zeroRange(fd.get(), offset, length);
}

bool copyWindow(const std::string& src, uint64_t srcOffset, const std::string& dst, uint64_t dstOffset,
                uint64_t length) {
  Fd in(src, O_RDONLY);
  Fd out(dst, O_RDWR);
  if (!in || !out) return false;
  std::vector<char> buf(kChunk);
  uint64_t end = srcOffset + length;
  uint64_t pos = srcOffset;
  while (pos < end) {
    auto [start, stop] = nextData(in.get(), pos, end);
    if (!zeroRange(out.get(), dstOffset + (pos - srcOffset), start - pos)) return false;
    for (uint64_t at = start; at < stop;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(stop - at, kChunk));
      if (!readFully(in.get(), buf.data(), n, at)) return false;
      uint64_t to = dstOffset + (at - srcOffset);
      bool ok = allZero(buf.data(), n) ? zeroRange(out.get(), to, n) : writeFully(out.get(), buf.data(), n, to);
      if (!ok) return false;
      at += n;
    }
    pos = stop;
  }
  return true;
}

bool writeBackChanges(const std::string& src, const std::string& dst, uint64_t dstOffset, uint64_t length) {
  Fd in(src, O_RDONLY);
  Fd out(dst, O_RDWR);
  if (!in || !out) return false;
  constexpr size_t kBlock = 4096;
  std::vector<char> a(kChunk), b(kChunk);
  uint64_t pos = 0;
  while (pos < length) {
    auto [start, stop] = nextData(in.get(), pos, length);
    start -= start % kBlock;  // compare whole blocks
    for (uint64_t at = start; at < stop;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(stop - at, kChunk));
      if (!readFully(in.get(), a.data(), n, at) || !readFully(out.get(), b.data(), n, dstOffset + at)) return false;
      for (size_t i = 0; i < n; i += kBlock) {
        size_t m = std::min(kBlock, n - i);
        if (std::memcmp(a.data() + i, b.data() + i, m) != 0 &&
            !writeFully(out.get(), a.data() + i, m, dstOffset + at + i)) {
          return false;
        }
      }
      at += n;
    }
    pos = std::max(stop, pos + 1);
  }
  return true;
}

std::string readBytes(const std::string& path, uint64_t offset, size_t length) {
  Fd fd(path, O_RDONLY);
  std::string out(length, '\0');
  if (!fd || !readFully(fd.get(), out.data(), length, offset)) return {};
  return out;
}

bool writeBytes(const std::string& path, uint64_t offset, const std::string& bytes) {
  Fd fd(path, O_WRONLY);
  return fd && writeFully(fd.get(), bytes.data(), bytes.size(), offset);
}

}  // namespace macsim::ImageFile
