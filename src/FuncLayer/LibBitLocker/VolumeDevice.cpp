/*
 * Turns a path into an open descriptor and the byte window the volume fills on it. open and exists
 * share resolve, which asks DeviceNodes about macOS device names and stat about other paths.
 */
#include "FuncLayer/LibBitLocker/VolumeDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "Platform/DeviceNodes.h"
#include "Platform/MainThreadWatch.h"

namespace bitlocker {

namespace {
// "disk4", "/dev/disk4s1", "/dev/rdisk4s1": names only the machine may resolve.
bool isMacDeviceName(const std::string& path) {
  static const std::regex pattern("^(/dev/)?r?disk[0-9]+(s[0-9]+)*$");
  return std::regex_match(path, pattern);
}

struct Target {
  std::string path;
  bool block = false;
  uint64_t offset = 0;
  uint64_t length = 0;
  bool partition = false;
};

bool resolve(const std::string& path, const vc::DeviceNodes* nodes, Target& out) {
  if (isMacDeviceName(path)) {
    // A device name that cannot be resolved fails here and does not fall through to stat, so it
    // never reaches a host device of the same name.
    if (!nodes) return false;
    const auto window = nodes->resolve(path);
    if (!window || window->length == 0) return false;
    // A partition is told by its identifier differing from that of its whole disk.
    out = {window->backingPath, window->isBlockDevice, window->offset, window->length,
           window->identifier != window->wholeDisk};
    return true;
  }
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  out = {path, S_ISBLK(st.st_mode), 0, 0};
  return true;
}
}  // namespace

bool VolumeDevice::open(const std::string& path, const vc::DeviceNodes* nodes, bool writable) {
  // Closing first means a failed open leaves the object closed, not still on the previous volume.
  close();
  Target t;
  vc::MainThreadWatch::note("open " + path);
  if (!resolve(path, nodes, t)) return false;
  const int flags = writable ? O_RDWR | O_CLOEXEC | (t.block ? O_EXCL : 0) : O_RDONLY | O_CLOEXEC;
  fd_ = ::open(t.path.c_str(), flags);
  if (fd_ < 0) return false;
  offset_ = t.offset;
  length_ = t.length;
  partition_ = t.partition;
  return true;
}

void VolumeDevice::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  offset_ = length_ = 0;
  partition_ = false;
}

bool VolumeDevice::exists(const std::string& path, const vc::DeviceNodes* nodes) {
  Target t;
  return resolve(path, nodes, t);
}

}  // namespace bitlocker
