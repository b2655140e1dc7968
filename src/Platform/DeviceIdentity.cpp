/*
 * Builds a block device's identity from ioctls and sysfs, and turns it into one word and back.
 * of() asks the open descriptor for the sequence number and loop state, while agreesUnopened()
 * compares just what sysfs tells, so it needs no ioctl. Both find the sysfs folder from the node's
 * device number. text() writes the parts in a fixed order, and parse() refuses any other.
 */
#include "Platform/DeviceIdentity.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "Platform/DecimalText.h"
#include "Platform/HexText.h"
#include "Platform/UniqueFd.h"

namespace vc {
namespace {

constexpr size_t kMaxSerial = 256;

// At most `limit` bytes of a sysfs attribute, trailing blanks cut.
std::string attribute(const std::string& path, size_t limit) {
  // O_NOFOLLOW concerns the last path component alone, so the links under /sys/dev/block are still
  // followed. A missing attribute reads as empty text.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  std::string text(limit, '\0');
  const ssize_t n = fd ? ::read(fd.get(), text.data(), text.size()) : -1;
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The sysfs folder of the whole disk `rdev` belongs to.
std::string diskFolder(dev_t rdev) {
  // Partition 8:1 has /sys/dev/block/8:1/partition, so the result is /sys/dev/block/8:1/.. and, as
  // 8:1 is a link, ".." leads to the disk's own folder.
  const std::string self = "/sys/dev/block/" + std::to_string(::major(rdev)) + ":" + std::to_string(::minor(rdev));
  struct stat st {};
  return ::stat((self + "/partition").c_str(), &st) == 0 ? self + "/.." : self;
}

std::string serialOf(const std::string& disk) {
  // The first attribute with text wins, so changing this order can give the same disk another
  // serial.
  for (const char* name : {"/device/serial", "/device/wwid", "/wwid"}) {
    std::string text = attribute(disk + name, kMaxSerial);
    if (!text.empty()) return text;
  }
  return {};
}

// The disk sequence number as sysfs tells it, 0 when it does not.
uint64_t sysfsSequence(const std::string& disk) {
  uint64_t seq = 0;
  const std::string text = attribute(disk + "/diskseq", 32);
  return std::sscanf(text.c_str(), "%" SCNu64, &seq) == 1 ? seq : 0;
}

uint64_t sequenceOf(int fd, const std::string& disk) {
#ifdef BLKGETDISKSEQ
  uint64_t seq = 0;
  if (::ioctl(fd, BLKGETDISKSEQ, &seq) == 0) return seq;
#endif
  return sysfsSequence(disk);
}

// Never returns an empty list: empty text gives one empty part, which is why parse() may read
// parts[0] unchecked. Empty parts are kept, so "1::2" gives three and decimalValue() then refuses
// the middle one.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (size_t begin = 0;;) {
    const size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

bool parseLoop(const std::string& text, DeviceIdentity& id) {
  const auto parts = split(text, ':');
  id.loop = true;
  return parts.size() == 4 && decimalValue(parts[0], id.backingDevice) && decimalValue(parts[1], id.backingInode) &&
         decimalValue(parts[2], id.offset) && decimalValue(parts[3], id.sizeLimit);
}

}  // namespace

std::optional<DeviceIdentity> DeviceIdentity::of(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
  const std::string disk = diskFolder(st.st_rdev);
  DeviceIdentity id;
  id.diskSequence = sequenceOf(fd, disk);
  loop_info64 info {};
  // Fails on a device that is not a loop device, which leaves loop false and its fields 0.
  if (::ioctl(fd, LOOP_GET_STATUS64, &info) == 0) {
    id.loop = true;
    id.backingDevice = info.lo_device;
    id.backingInode = info.lo_inode;
    id.offset = info.lo_offset;
    id.sizeLimit = info.lo_sizelimit;
  }
  id.serial = serialOf(disk);
  return id;
}

bool DeviceIdentity::agreesUnopened(int fd) const {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  const std::string disk = diskFolder(st.st_rdev);
  // Unknown values count as values: a sequence of 0 matches a recorded 0, and the serial then
  // decides alone.
  return sysfsSequence(disk) == diskSequence && serialOf(disk) == serial;
}

std::string DeviceIdentity::text() const {
  std::string word = "seq=" + std::to_string(diskSequence);
  if (loop) {
    word += ",loop=" + std::to_string(backingDevice) + ":" + std::to_string(backingInode) + ":" + std::to_string(offset) +
            ":" + std::to_string(sizeLimit);
  }
  // As hex, a comma or blank inside the serial cannot split the word.
  if (!serial.empty()) word += ",serial=" + hexText(serial);
  return word;
}

std::optional<DeviceIdentity> DeviceIdentity::parse(const std::string& word) {
  const auto parts = split(word, ',');
  DeviceIdentity id;
  if (parts.size() > 3 || parts[0].rfind("seq=", 0) != 0 || !decimalValue(parts[0].substr(4), id.diskSequence)) return std::nullopt;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    // Refuses a second loop part and one that follows the serial, so
    // "seq=5,serial=41,loop=7:34:0:0" does not parse.
    if (p.rfind("loop=", 0) == 0 && !id.loop && id.serial.empty()) {
      if (!parseLoop(p.substr(5), id)) return std::nullopt;
    } else if (p.rfind("serial=", 0) == 0 && id.serial.empty()) {
      auto serial = hexBytes(p.substr(7), kMaxSerial);
      // An empty serial means none is known, and text() leaves it out; accepting one here would
      // also defeat the check for a repeated serial part.
      if (!serial || serial->empty()) return std::nullopt;
      id.serial = *serial;
    } else {
      return std::nullopt;
    }
  }
  return id;
}

}  // namespace vc
