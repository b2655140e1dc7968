#include "Platform/BackingBytes.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "Platform/DecimalText.h"
#include "Platform/FolderFd.h"
#include "Platform/RealFile.h"
#include "Platform/UniqueFd.h"

namespace vc {
namespace {

constexpr uint64_t kSector = 512;  // sysfs counts a partition's start and size in these, whatever the disk's sectors

std::string sysfsOf(dev_t rdev) {
  return "/sys/dev/block/" + std::to_string(::major(rdev)) + ":" + std::to_string(::minor(rdev));
}

// A small sysfs attribute, trailing blanks cut; "" when it cannot be read.
std::string attribute(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char text[4096];
  const ssize_t n = fd ? ::read(fd.get(), text, sizeof text) : -1;
  std::string value(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  return value;
}

std::optional<uint64_t> numberAt(const std::string& path) {
  uint64_t value = 0;
  return decimalValue(attribute(path), value) ? std::optional<uint64_t>(value) : std::nullopt;
}

// "7:3" -> its number.
std::optional<dev_t> deviceNumber(const std::string& text) {
  const size_t colon = text.find(':');
  uint64_t major = 0, minor = 0;
  if (colon == std::string::npos || !decimalValue(text.substr(0, colon), major) ||
      !decimalValue(text.substr(colon + 1), minor) || major > 0xfff || minor > 0xfffff) {
    return std::nullopt;
  }
  return ::makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
}

// The kernel's encoding of a device number in a loop device's status.
dev_t decoded(uint64_t encoded) {
  const unsigned major = static_cast<unsigned>((encoded & 0xfff00) >> 8);
  const unsigned minor = static_cast<unsigned>((encoded & 0xff) | ((encoded >> 12) & 0xfff00));
  return ::makedev(major, minor);
}

// The window [offset, offset + length) of something `size` bytes long (0:
// of no known end) that begins `start` bytes into what holds it, as a
// window of that; false when it begins past the end or overflows.
bool within(uint64_t start, uint64_t size, uint64_t& offset, uint64_t& length) {
  uint64_t end = length ? offset + length : 0;
  if (length && end < offset) return false;
  if (size) {
    if (offset >= size) return false;
    end = end ? std::min(end, size) : size;
  }
  if (offset > UINT64_MAX - start || (end && end > UINT64_MAX - start)) return false;
  offset += start;
  length = end ? end + start - offset : 0;
  return true;
}

// What lies one step below a block device.
enum class Step {
  bottom,  // nothing: a whole disk that is no loop
  down,    // the window in what holds it
  gone,    // that cannot be told: a loop gone, a window past its end
  hidden,  // a loop's backing file whose file system hides the real file (RealFile)
};

// One step down from the block device `rdev` (open as `fd`, or -1): below
// a partition or a loop, `bytes` names the window in what holds it (a
// hidden backing file's too); `why`, when given, says what hides it, and
// `fuseUser` whose FUSE file system it is, when a user's is.
Step stepDown(dev_t rdev, int fd, BackingBytes& bytes, std::string* why, std::optional<uid_t>* fuseUser = nullptr) {
  const std::string self = sysfsOf(rdev);
  if (::access((self + "/partition").c_str(), F_OK) == 0) {
    const auto start = numberAt(self + "/start"), size = numberAt(self + "/size");
    const auto whole = deviceNumber(attribute(self + "/../dev"));
    bytes.device = whole.value_or(0);
    const bool told = start && size && whole && within(*start * kSector, *size * kSector, bytes.offset, bytes.length);
    return told ? Step::down : Step::gone;
  }
  if (::access((self + "/loop").c_str(), F_OK) != 0) return Step::bottom;  // a disk, or a loop bound to nothing
  UniqueFd opened;
  if (fd < 0) opened.reset(fd = BackingBytes::openNode(rdev, BackingBytes::nodeName(rdev)));
  loop_info64 info{};
  if (fd < 0 || ::ioctl(fd, LOOP_GET_STATUS64, &info) != 0 ||
      !within(info.lo_offset, info.lo_sizelimit, bytes.offset, bytes.length)) {
    return Step::gone;
  }
  bytes.backingFile = attribute(self + "/loop/backing_file");
  // The backing's own device number: only a block device has one, and it
  // is that device whatever node, in /dev or elsewhere, it was bound through.
  if (info.lo_rdevice != 0) {
    bytes.device = decoded(info.lo_rdevice);
    return Step::down;
  }
  bytes.kind = BackingBytes::Kind::file;
  bytes.device = decoded(info.lo_device);
  bytes.inode = static_cast<ino_t>(info.lo_inode);
  // The status names the file as stat does: on an overlay, the overlay's
  // device and its own number, not the file that holds the bytes.
  const std::string hidden = RealFile::hiddenBy(bytes.device, bytes.backingFile, fuseUser);
  if (hidden.empty()) return Step::down;
  if (why) *why = "the backing file " + bytes.backingFile + " of /dev/" + BackingBytes::nodeName(rdev) + " " + hidden;
  return Step::hidden;
}

// `bytes` (of the block device numbered bytes.device, open as `fd` or -1)
// followed down to what holds them.
std::optional<BackingBytes> followed(BackingBytes bytes, int fd, std::string* why) {
  for (int depth = 0; depth <= BackingBytes::kMaxDepth; ++depth) {
    const Step step = stepDown(bytes.device, depth == 0 ? fd : -1, bytes, why);
    if (step == Step::bottom) return bytes;
    if (step != Step::down) return std::nullopt;
    if (bytes.kind == BackingBytes::Kind::file) return bytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BackingBytes> BackingBytes::of(int fd, uint64_t offset, uint64_t length, std::string* why) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  BackingBytes bytes;
  bytes.offset = offset;
  bytes.length = length;
  if (S_ISREG(st.st_mode)) {
    if (const std::string hidden = RealFile::hiddenBy(fd); !hidden.empty()) {
      if (why) *why = "the image " + hidden;
      return std::nullopt;
    }
    bytes.kind = Kind::file;
    bytes.device = st.st_dev;
    bytes.inode = st.st_ino;
    return bytes;
  }
  if (!S_ISBLK(st.st_mode)) return std::nullopt;
  bytes.device = st.st_rdev;
  return followed(std::move(bytes), fd, why);
}

std::optional<BackingBytes> BackingBytes::ofDevice(dev_t rdev, uint64_t offset, uint64_t length, std::string* why) {
  BackingBytes bytes;
  bytes.offset = offset;
  bytes.length = length;
  bytes.device = rdev;
  return followed(std::move(bytes), -1, why);
}

std::vector<BackingBytes::Loop> BackingBytes::boundLoops() {
  std::vector<Loop> loops;
  const FolderFd block = FolderFd::open("/sys/block");
  for (const std::string& name : (block ? FolderFd::namesIn(block.get()) : std::nullopt).value_or(std::vector<std::string>())) {
    // Only a loop device bound to something has a "loop" folder in sysfs.
    if (name.rfind("loop", 0) != 0 || !FolderFd::singleName(name) ||
        ::faccessat(block.get(), (name + "/loop").c_str(), F_OK, 0) != 0) {
      continue;
    }
    const auto rdev = deviceNumber(attribute("/sys/block/" + name + "/dev"));
    if (!rdev) continue;
    Loop loop{name, *rdev, std::nullopt, {}};
    loop.bytes = ofDevice(*rdev, 0, 0, &loop.why);
    loops.push_back(std::move(loop));
  }
  return loops;
}

bool BackingBytes::mayLieOn(const Loop& loop, const BackingBytes& holder, const std::vector<Loop>& loops,
                            const std::function<bool(uid_t)>& writableBy) {
  BackingBytes at;
  at.device = loop.rdev;
  // No chain passes a loop, or its partition, twice: longer than that, it
  // changed under the walk.
  for (size_t step = 0; step < 2 * loops.size() + 2; ++step) {
    at.offset = at.length = 0;  // windows aside: any byte of the holder is enough
    std::optional<uid_t> fuseUser;
    switch (stepDown(at.device, -1, at, nullptr, &fuseUser)) {
      case Step::bottom:
        return at.sameHolder(holder);
      case Step::gone:
        return true;
      // A file whose real one is hidden may be any file's bytes, a user's
      // FUSE file any that user may write. A disk's bytes reach a file only
      // through a file system mounted from it, which holds that disk, and
      // the host-use check sees that on its own.
      case Step::hidden:
        return holder.kind == Kind::file && (!fuseUser || !writableBy || writableBy(*fuseUser));
      case Step::down:
        if (at.kind == Kind::file) return at.sameHolder(holder);
        break;
    }
  }
  return true;
}

std::string BackingBytes::nodeName(dev_t rdev) {
  const std::string uevent = attribute(sysfsOf(rdev) + "/uevent");
  const size_t at = uevent.find("DEVNAME=");
  if (at == std::string::npos) return {};
  const std::string name = uevent.substr(at + 8, uevent.find('\n', at) - at - 8);
  return FolderFd::singleName(name) ? name : std::string();
}

int BackingBytes::openNode(dev_t rdev, const std::string& name) {
  if (!FolderFd::singleName(name)) return -1;
  const int fd = ::open(("/dev/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != rdev)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool BackingBytes::sameHolder(const BackingBytes& other) const {
  return kind == other.kind && device == other.device && inode == other.inode;
}

bool BackingBytes::overlaps(const BackingBytes& other) const {
  if (!sameHolder(other)) return false;
  const uint64_t end = length ? offset + length : UINT64_MAX, otherEnd = other.length ? other.offset + other.length : UINT64_MAX;
  return offset < otherEnd && other.offset < end;
}

std::string BackingBytes::holderName() const {
  const std::string number = std::to_string(::major(device)) + "-" + std::to_string(::minor(device));
  return kind == Kind::disk ? number : "file-" + number + "-" + std::to_string(inode);
}

}  // namespace vc
