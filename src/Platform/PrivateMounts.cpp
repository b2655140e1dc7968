#include "Platform/PrivateMounts.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

#include "Platform/MountTable.h"
#include "Platform/UniqueFd.h"

namespace vc::PrivateMounts {
namespace {

// What root's programs (the NFS app's ntfs-3g, NFS server and rpcbind too)
// and their libraries reach by path: each kept with every mount below it.
constexpr const char* kSystemFolders[] = {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64",
                                          "/libx32", "/proc", "/dev", "/sys"};

// How often the mounts are read again: a detach takes a stack of mounts
// on one folder from the top, and the host's new mounts may come in by
// propagation while the app looks.
constexpr int kRounds = 16;

using MountTable::Mount;

// `path` is `folder` or lies below it.
bool within(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.rfind(folder, 0) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool kept(const std::string& point, const std::vector<std::string>& reached) {
  for (const char* system : kSystemFolders) {
    if (within(point, system) || within(system, point)) return true;
  }
  return std::any_of(reached.begin(), reached.end(), [&](const std::string& path) { return within(path, point); });
}

// The mount `id` is detached when it is the one on top of its folder now,
// reached without following a link (the folders on the way may be a
// user's): a mount other than the one looked for is never touched. Its
// number is the kernel's own (statx without a sync), so no FUSE driver, a
// user's maybe, is asked anything.
bool detach(const Mount& mount) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const UniqueFd at(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, mount.point.c_str(), &how, sizeof how)));
  struct statx st {};
  if (!at || ::statx(at.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID) ||
      st.stx_mnt_id != mount.id) {
    return false;
  }
  return ::umount2(("/proc/self/fd/" + std::to_string(at.get())).c_str(), MNT_DETACH) == 0;
}

std::string normal(const std::string& path) {
  std::string text = std::filesystem::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

bool keepOnlyWhatIsUsed(const std::vector<std::string>& reached, std::string* why) {
  // Slaves first: a copy still in the host's peer group would pass the
  // detaches below on to the host.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0) {
    *why = std::string("the host's mounts as slaves: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> paths;
  for (const std::string& path : reached) {
    if (!path.empty() && path.front() == '/') paths.push_back(normal(path));
  }
  for (int round = 0; round < kRounds; ++round) {
    auto all = MountTable::read("/proc/self/mountinfo");
    if (!all) {
      *why = "the host's mounts cannot be read";
      return false;
    }
    std::vector<Mount> unused;
    std::copy_if(all->begin(), all->end(), std::back_inserter(unused), [&](const Mount& m) { return !kept(m.point, paths); });
    if (unused.empty()) return true;
    // Nearest to / first: a mount goes with every mount below it.
    std::stable_sort(unused.begin(), unused.end(),
                     [](const Mount& a, const Mount& b) { return a.point.size() < b.point.size(); });
    bool detached = false;
    for (const Mount& m : unused) detached = detach(m) || detached;
    if (!detached) {
      *why = "a mount of the host's it does not use cannot be let go: " + unused.front().point;
      return false;
    }
  }
  *why = "the host's mounts kept changing";
  return false;
}

}  // namespace vc::PrivateMounts
