#include "Platform/WriteClaims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Platform/BackingBytes.h"
#include "Platform/UserRights.h"

namespace vc::WriteClaims {
namespace {

struct flock range(short type, uint64_t offset, uint64_t length) {
  struct flock l{};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(offset);
  l.l_len = static_cast<off_t>(length);  // 0: to the end, as long as it grows
  return l;
}

bool sameInode(int fd, const FolderFd& folder, const std::string& name) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The holder's lock file, open and used (a shared flock, which the last
// user to go trades for an exclusive one before it takes the name away),
// and still under its name; -1 when it cannot be had.
int lockFile(const FolderFd& folder, const std::string& name) {
  // The last one to go holds the file exclusively for as long as it takes
  // to remove it; a few tries see it gone.
  for (int attempt = 0; attempt < 200; ++attempt) {
    UniqueFd fd(folder.openFile(name, O_RDWR | O_CREAT, 0600));
    if (!fd) return -1;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
      if (sameInode(fd.get(), folder, name)) return fd.release();
    } else if (errno != EWOULDBLOCK && errno != EINTR) {
      return -1;
    }
    fd.reset();
    ::usleep(1000);
  }
  return -1;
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

constexpr char kUntold[] = "it is neither an image file nor a block device whose bytes can be told";

// The bytes write-locked on `lock`, whose open file description may hold
// others already (they merge); never waited for.
bool lockRange(int lock, const BackingBytes& bytes, std::string* why) {
  // A window the kernel's lock cannot name whole is claimed from its start on.
  const uint64_t kMaxOffset = static_cast<uint64_t>(INT64_MAX);
  if (bytes.offset > kMaxOffset) {
    *why = "its bytes lie past what can be claimed";
    return false;
  }
  struct flock l = range(F_WRLCK, bytes.offset, bytes.length > kMaxOffset - bytes.offset ? 0 : bytes.length);
  int r;
  while ((r = ::fcntl(lock, F_OFD_SETLK, &l)) != 0 && errno == EINTR) {
  }
  if (r == 0) return true;
  *why = errno == EAGAIN || errno == EACCES
             ? "it is in use: already served with write access by an NFS app, or written by a disk tool of root's; a "
               "volume has one writer at a time, so try again once it is let go there"
             : std::string("its bytes cannot be claimed for writing: ") + std::strerror(errno);
  return false;
}

}  // namespace

Claim& Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    letGo();
    lock_ = std::move(other.lock_);
    folder_ = std::move(other.folder_);
    name_ = std::move(other.name_);
  }
  return *this;
}

Claim::~Claim() { letGo(); }

void Claim::letGo() {
  if (!lock_) return;
  struct flock l = range(F_UNLCK, 0, 0);
  ::fcntl(lock_.get(), F_OFD_SETLK, &l);
  // Nobody else uses the file now: its name goes, while it is still this file.
  if (::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0 && sameInode(lock_.get(), folder_, name_)) {
    ::unlinkat(folder_.get(), name_.c_str(), 0);
  }
  lock_.reset();
  folder_ = FolderFd();
}

std::optional<Claim> take(const FolderFd& devices, int backing, uint64_t offset, uint64_t length, std::string* why) {
  std::string hidden;
  const auto bytes = BackingBytes::of(backing, offset, length, &hidden);
  if (!bytes) {
    *why = hidden.empty() ? kUntold : hidden;
    return std::nullopt;
  }
  Claim claim;
  claim.name_ = bytes->holderName() + ".writers";
  claim.folder_ = devices ? FolderFd(::fcntl(devices.get(), F_DUPFD_CLOEXEC, 0)) : FolderFd();
  if (claim.folder_) claim.lock_.reset(lockFile(claim.folder_, claim.name_));
  if (!claim.lock_) {
    *why = "root's own folder cannot be used";
    return std::nullopt;
  }
  if (!lockRange(claim.lock_.get(), *bytes, why)) return std::nullopt;
  return claim;
}

bool Claim::extend(int backing, uint64_t offset, uint64_t length, std::string* why) {
  std::string hidden;
  const auto bytes = BackingBytes::of(backing, offset, length, &hidden);
  if (!bytes) {
    *why = hidden.empty() ? kUntold : hidden;
    return false;
  }
  if (!lock_ || bytes->holderName() + ".writers" != name_) {
    *why = "its bytes are not those this writer claimed";
    return false;
  }
  return lockRange(lock_.get(), *bytes, why);
}

bool mountedOnHost(int backing, uint64_t offset, uint64_t length, std::string* why) {
  struct stat st {};
  std::string hidden;
  const auto bytes = BackingBytes::of(backing, offset, length, &hidden);
  if (::fstat(backing, &st) != 0 || !bytes) {
    *why = hidden.empty() ? "its bytes cannot be told, so the host may have them in use" : hidden;
    return true;
  }
  if (S_ISBLK(st.st_mode) && heldExclusively(backing)) {
    *why = "the host has it in use (it, or a partition of it, is mounted on this computer)";
    return true;
  }
  // The disk the device is a window of (a loop over a partition of it).
  if (bytes->kind == BackingBytes::Kind::disk && (!S_ISBLK(st.st_mode) || bytes->device != st.st_rdev)) {
    const std::string name = BackingBytes::nodeName(bytes->device);
    const UniqueFd disk(BackingBytes::openNode(bytes->device, name));
    if (disk && heldExclusively(disk.get())) {
      *why = "the host has it in use (/dev/" + name + ", whose bytes it is, or a partition of it, is mounted on this computer)";
      return true;
    }
  }
  // A loop device over these bytes, mounted or otherwise held. One whose
  // bytes cannot be told is over them when it may lie on their holder at all.
  const std::vector<BackingBytes::Loop> loops = BackingBytes::boundLoops();
  for (const BackingBytes::Loop& loop : loops) {
    if (loop.bytes && !loop.bytes->overlaps(*bytes)) continue;
    const UniqueFd node(BackingBytes::openNode(loop.rdev, loop.name));
    if (!node || !heldExclusively(node.get())) continue;
    if (loop.bytes) {
      *why = "the host has it in use (/dev/" + loop.name + " over its bytes is mounted on this computer)";
      return true;
    }
    // Over a user's FUSE file: on these bytes only when that user may write them.
    // (A host device's file cannot be asked: it counts.)
    const auto writable = [&](uid_t user) { return !S_ISREG(st.st_mode) || UserRights::mayWrite(user, backing); };
    if (BackingBytes::mayLieOn(loop, *bytes, loops, writable)) {
      *why = "the host may have it in use (/dev/" + loop.name + ", mounted on this computer" +
             (loop.why.empty() ? ", lies on its holder through more loop devices than root follows, so its bytes cannot be told"
                               : ": " + loop.why) +
             ")";
      return true;
    }
  }
  return false;
}

}  // namespace vc::WriteClaims
