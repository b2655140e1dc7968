#include "image/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/Backing.h"

namespace macsim::ImageFile {
namespace {

constexpr size_t kChunk = 1 << 20;

bool allZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i]) return false;
  }
  return true;
}

}  // namespace

bool createSparse(const std::string& path, uint64_t size) {
  const auto b = Backing::open(path, O_RDWR | O_CREAT | O_EXCL);
  return b && b->resize(size);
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
  const auto b = Backing::open(path, O_RDONLY);
  return b ? b->size() : 0;
}

bool zeroWindow(const std::string& path, uint64_t offset, uint64_t length) {
  const auto b = Backing::open(path, O_RDWR);
  return b && b->zero(offset, length);
}

bool copyWindow(const std::string& src, uint64_t srcOffset, const std::string& dst, uint64_t dstOffset,
                uint64_t length) {
  const auto in = Backing::open(src, O_RDONLY);
  const auto out = Backing::open(dst, O_RDWR);
  if (!in || !out) return false;
  std::vector<char> buf(kChunk);
  uint64_t end = srcOffset + length;
  uint64_t pos = srcOffset;
  while (pos < end) {
    auto [start, stop] = in->nextData(pos, end);
    if (!out->zero(dstOffset + (pos - srcOffset), start - pos)) return false;
    for (uint64_t at = start; at < stop;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(stop - at, kChunk));
      if (!in->read(at, buf.data(), n)) return false;
      uint64_t to = dstOffset + (at - srcOffset);
      bool ok = allZero(buf.data(), n) ? out->zero(to, n) : out->write(to, buf.data(), n);
      if (!ok) return false;
      at += n;
    }
    pos = stop;
  }
  return true;
}

bool writeBackChanges(const std::string& src, const std::string& dst, uint64_t dstOffset, uint64_t length) {
  const auto in = Backing::open(src, O_RDONLY);
  const auto out = Backing::open(dst, O_RDWR);
  if (!in || !out) return false;
  constexpr size_t kBlock = 4096;
  std::vector<char> a(kChunk), b(kChunk);
  uint64_t pos = 0;
  while (pos < length) {
    auto [start, stop] = in->nextData(pos, length);
    start -= start % kBlock;  // compare whole blocks
    for (uint64_t at = start; at < stop;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(stop - at, kChunk));
      if (!in->read(at, a.data(), n) || !out->read(dstOffset + at, b.data(), n)) return false;
      for (size_t i = 0; i < n; i += kBlock) {
        size_t m = std::min(kBlock, n - i);
        if (std::memcmp(a.data() + i, b.data() + i, m) != 0 && !out->write(dstOffset + at + i, a.data() + i, m)) {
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
  const auto b = Backing::open(path, O_RDONLY);
  std::string out(length, '\0');
  if (!b || !b->read(offset, out.data(), length)) return {};
  return out;
}

bool writeBytes(const std::string& path, uint64_t offset, const std::string& bytes) {
  const auto b = Backing::open(path, O_WRONLY);
  return b && b->write(offset, bytes.data(), bytes.size());
}

}  // namespace macsim::ImageFile
