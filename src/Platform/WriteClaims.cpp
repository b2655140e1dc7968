#include "Platform/WriteClaims.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/FolderFd.h"
#include "Platform/RootState.h"

namespace vc::WriteClaims {
namespace {

std::string numberOf(dev_t rdev) { return std::to_string(::major(rdev)) + "-" + std::to_string(::minor(rdev)); }

// The lock's file: the image itself (a descriptor of its own open file
// description, so the lock is that description's), or root's file for the device.
int lockFileOf(int backing, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return ::fcntl(backing, F_DUPFD_CLOEXEC, 0);
  const FolderFd folder = RootState::devices();
  return folder ? folder.openFile(numberOf(st.st_rdev) + ".writers", O_RDWR | O_CREAT, 0600) : -1;
}

flock range(short type, uint64_t offset, uint64_t length) {
  flock l{};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(offset);
  l.l_len = static_cast<off_t>(length);  // 0: to the end, as long as it grows
  return l;
}

// The kernel's encoding of a device number in a loop device's status.
bool sameDevice(uint64_t encoded, dev_t dev) {
  const unsigned major = static_cast<unsigned>((encoded & 0xfff00) >> 8);
  const unsigned minor = static_cast<unsigned>((encoded & 0xff) | ((encoded >> 12) & 0xfff00));
  return major == ::major(dev) && minor == ::minor(dev);
}

bool overlaps(uint64_t a, uint64_t aLength, uint64_t b, uint64_t bLength) {
  const uint64_t aEnd = aLength ? a + aLength : UINT64_MAX, bEnd = bLength ? b + bLength : UINT64_MAX;
  return a < bEnd && b < aEnd;
}

// Something holds the block device open as `fd` exclusively: the kernel
// refuses a second exclusive open of it (of a whole disk, too, while one
// of its partitions is held). Opened anew through this process's own
// descriptor, and let go at once. A mount holds it for good, another look
// like this one only for a moment: so a refusal is looked at twice more.
bool heldExclusively(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int look = 0; look < 3; ++look) {
    if (look > 0) ::usleep(20000);
    const int probe = ::open(self.c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
    if (probe >= 0) ::close(probe);
    if (probe >= 0 || errno != EBUSY) return false;
  }
  return true;
}

}  // namespace

std::optional<Claim> take(int backing, uint64_t offset, uint64_t length, std::string* why) {
  struct stat st {};
  if (::fstat(backing, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))) {
    *why = "it is neither an image file nor a block device";
    return std::nullopt;
  }
  Claim claim;
  claim.lock_.reset(lockFileOf(backing, st));
  if (!claim.lock_) {
    *why = "root's own folder cannot be made";
    return std::nullopt;
  }
  flock l = range(F_WRLCK, offset, length);
  int r;
  while ((r = ::fcntl(claim.lock_.get(), F_OFD_SETLK, &l)) != 0 && errno == EINTR) {
  }
  if (r == 0) return claim;
  *why = errno == EAGAIN || errno == EACCES
             ? "it is already served with write access, by another NFS app: a volume has one writer at a time, so try "
               "again once it is unmounted there"
             : std::string("its bytes cannot be claimed for writing: ") + std::strerror(errno);
  return std::nullopt;
}

bool mountedOnHost(int backing, uint64_t offset, uint64_t length, std::string* why) {
  struct stat st {};
  if (::fstat(backing, &st) != 0) return false;
  if (S_ISBLK(st.st_mode) && heldExclusively(backing)) {
    *why = "the host has it in use (it, or a partition of it, is mounted on this computer)";
    return true;
  }
  // A loop device over these bytes, mounted or otherwise held. Only one
  // bound to a file has a "loop" folder in sysfs.
  const FolderFd block = FolderFd::open("/sys/block");
  for (const std::string& name : (block ? FolderFd::namesIn(block.get()) : std::nullopt).value_or(std::vector<std::string>())) {
    if (name.rfind("loop", 0) != 0 || !FolderFd::singleName(name) ||
        ::faccessat(block.get(), (name + "/loop").c_str(), F_OK, 0) != 0) {
      continue;
    }
    const UniqueFd loop(::open(("/dev/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat node {};
    loop_info64 info{};
    if (!loop || ::fstat(loop.get(), &node) != 0 || !S_ISBLK(node.st_mode) ||
        ::ioctl(loop.get(), LOOP_GET_STATUS64, &info) != 0 || info.lo_inode != st.st_ino ||
        !sameDevice(info.lo_device, st.st_dev)) {
      continue;
    }
    if (overlaps(info.lo_offset, info.lo_sizelimit, offset, length) && heldExclusively(loop.get())) {
      *why = "the host has it in use (/dev/" + name + " over its bytes is mounted on this computer)";
      return true;
    }
  }
  return false;
}

}  // namespace vc::WriteClaims
