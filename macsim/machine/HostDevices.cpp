/*
 * Decides whether a host block device is free by comparing it with the mounted devices in
 * /proc/self/mounts. Both sides are reduced to the whole disk through sysfs, so a mount anywhere
 * on the same disk counts as use, even on a sibling partition.
 */
#include "machine/HostDevices.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace macsim::HostDevices {
namespace {

// The whole disk a block device belongs to ("8:0" for "8:1").
std::string wholeOf(dev_t dev) {
  std::string self = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  std::string sys = "/sys/dev/block/" + self;
  struct stat st {};
  // Only partitions have this sysfs entry, so a whole disk returns its own number.
  if (::stat((sys + "/partition").c_str(), &st) != 0) return self;
  std::ifstream parent(sys + "/../dev");
  std::string text;
  return std::getline(parent, text) ? text : self;
}

}  // namespace

bool unused(const std::string& device, std::string* why) {
  struct stat dev {};
  if (::stat(device.c_str(), &dev) != 0 || !S_ISBLK(dev.st_mode)) {
    if (why) *why = device + " is not a block device";
    return false;
  }
  std::string disk = wholeOf(dev.st_rdev);
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream words(line);
    std::string source, target;
    words >> source >> target;
    struct stat st {};
    if (source.rfind("/dev/", 0) != 0 || ::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    // Device numbers are compared instead of paths, so an alias of the same node matches too. With
    // 8:2 mounted, asking for 8:1 is refused, since both belong to 8:0.
    if (st.st_rdev == dev.st_rdev || wholeOf(st.st_rdev) == disk) {
      if (why) *why = device + " is in use on this computer (" + source + " is mounted at " + target + ")";
      return false;
    }
  }
  return true;
}

}  // namespace macsim::HostDevices
