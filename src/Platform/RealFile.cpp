#include "Platform/RealFile.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <vector>

#include "Platform/MountTable.h"

namespace vc::RealFile {
namespace {

constexpr char kTold[] = ", so its bytes cannot be told from another name of them: copy it onto a plain file system";
constexpr char kOverlay[] = "lies on an overlay file system, which hides the real file that holds its bytes";
constexpr char kUnseen[] = "lies on a file system that none of this computer's mounts shows, so its bytes cannot be told";
constexpr char kUnasked[] = "lies on a file system that does not say what it is, so its bytes cannot be told";

using MountTable::Mount;

// The mounts of `table`; none when it cannot be read.
std::vector<Mount> mountsSeen(const char* table) { return MountTable::read(table).value_or(std::vector<Mount>()); }

std::string hiddenByType(const std::string& type) {
  return type == "overlay" ? std::string(kOverlay) + kTold : std::string();
}

// The mount `name` lies under by its text: the longest mount point it
// starts with, the later of two on one point (the one on top).
const Mount* under(const std::vector<Mount>& mounts, const std::string& name) {
  if (name.empty() || name.front() != '/') return nullptr;
  const Mount* found = nullptr;
  for (const Mount& m : mounts) {
    const bool below = m.point == "/" || (name.rfind(m.point + "/", 0) == 0);
    if (below && (!found || m.point.size() >= found->point.size())) found = &m;
  }
  return found;
}

}  // namespace

std::string hiddenBy(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return kUnasked;
  return fs.f_type == OVERLAYFS_SUPER_MAGIC ? std::string(kOverlay) + kTold : std::string();
}

std::string hiddenBy(dev_t device, const std::string& name) {
  // This process's mounts, then the machine's own, which a namespace made
  // since (a private one's) no longer follows.
  const std::vector<Mount> mounts = mountsSeen("/proc/self/mountinfo");
  const auto mountOf = [device](const std::vector<Mount>& seen) {
    return std::find_if(seen.begin(), seen.end(), [device](const Mount& m) { return m.device == device; });
  };
  if (const auto m = mountOf(mounts); m != mounts.end()) return hiddenByType(m->type);
  const std::vector<Mount> machine = mountsSeen("/proc/1/mountinfo");
  if (const auto m = mountOf(machine); m != machine.end()) return hiddenByType(m->type);
  // A file system of a disk of its own holds its files' bytes itself.
  if (::major(device) != 0) return {};
  // btrfs shows each subvolume's files under a number of its own, which no
  // mount shows: the mount the name lies under says.
  const Mount* holding = under(mounts, name);
  if (holding && holding->type == "btrfs") return {};
  return kUnseen;
}

}  // namespace vc::RealFile
