#include "Platform/DeviceReader.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vc {
namespace {

// What a read that does not fit the alignment goes through, a piece at a time.
constexpr size_t kScratchBytes = size_t{1} << 20;
// Whole pages: every device's sectors up to 4 KiB, and any memory alignment it asks.
constexpr size_t kLeastAlignment = 4096;

constexpr long kCifsMagic = 0xFF534D42, kSmb2Magic = 0xFE534D42, kCephMagic = 0x00C36400;

// A file system whose cache may hold other bytes than what serves it: a
// program of its own, or a server.
bool cacheMayDiffer(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return true;
  switch (static_cast<long>(fs.f_type)) {
    case FUSE_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case kCifsMagic:
    case kSmb2Magic:
    case kCephMagic:
      return true;
    default:
      return false;
  }
}

bool aligned(uint64_t value, size_t alignment) { return value % alignment == 0; }

}  // namespace

void DeviceReader::Free::operator()(char* p) const { std::free(p); }

std::optional<DeviceReader> DeviceReader::of(int fd, int* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (!S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode))) {
    *error = errno ? errno : EINVAL;
    return std::nullopt;
  }
  const bool block = S_ISBLK(st.st_mode);
  // Opened again, not duplicated: a descriptor of its own, readable and direct,
  // whatever the caller's was opened for.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  DeviceReader r;
  if (block || cacheMayDiffer(fd)) {
    r.fd_.reset(::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    if (!r.fd_ && (block || errno != EINVAL)) {
      *error = errno;
      return std::nullopt;
    }
    r.direct_ = r.fd_.valid();
  }
  if (!r.fd_) r.fd_.reset(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
  if (!r.fd_) {
    *error = errno;
    return std::nullopt;
  }
  if (r.direct_) {
    int sector = 0;
    r.align_ = kLeastAlignment;
    if (block && ::ioctl(r.fd_.get(), BLKSSZGET, &sector) == 0 && static_cast<size_t>(sector) > r.align_) {
      r.align_ = static_cast<size_t>(sector);
    }
    r.scratch_.reset(static_cast<char*>(std::aligned_alloc(r.align_, std::max(kScratchBytes, r.align_))));
    if (!r.scratch_) {
      *error = ENOMEM;
      return std::nullopt;
    }
  }
  return r;
}

// Whole transfers until the end; a direct read ends short only there.
int64_t DeviceReader::readAligned(uint64_t offset, char* into, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd_.get(), into + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (direct_ && !aligned(static_cast<uint64_t>(n), align_)) break;
  }
  return static_cast<int64_t>(done);
}

int64_t DeviceReader::read(uint64_t offset, void* into, size_t length) {
  char* out = static_cast<char*>(into);
  if (!direct_ || (aligned(reinterpret_cast<uintptr_t>(out), align_) && aligned(offset, align_) && aligned(length, align_))) {
    return readAligned(offset, out, length);
  }
  const size_t room = std::max(kScratchBytes, align_);
  size_t done = 0;
  while (done < length) {
    const uint64_t at = offset + done;
    const size_t skip = static_cast<size_t>(at % align_);
    const size_t want = std::min(length - done, room - skip);
    const size_t span = (skip + want + align_ - 1) / align_ * align_;
    const int64_t got = readAligned(at - skip, scratch_.get(), span);
    if (got < 0) return -1;
    if (static_cast<size_t>(got) <= skip) break;
    const size_t n = std::min(want, static_cast<size_t>(got) - skip);
    std::memcpy(out + done, scratch_.get() + skip, n);
    done += n;
    if (n < want) break;
  }
  return static_cast<int64_t>(done);
}

}  // namespace vc
