#include "Platform/PrivateMounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"

namespace vc::PrivateMounts {
namespace {

// What root's programs (the NFS app's ntfs-3g, NFS server and rpcbind too)
// and their libraries reach by path. A link among them (/bin -> usr/bin on
// a merged /usr) is made again as the same link.
constexpr const char* kSystemFolders[] = {"usr",   "etc",    "bin",  "sbin", "lib", "lib32",
                                          "lib64", "libx32", "proc", "dev",  "sys"};

bool failed(std::string* why, const std::string& what) {
  *why = what + ": " + std::strerror(errno);
  return false;
}

// A fresh tmpfs, not attached anywhere yet.
UniqueFd freshTmpfs(const char* mode) {
  const UniqueFd fs(::fsopen("tmpfs", FSOPEN_CLOEXEC));
  if (!fs || ::fsconfig(fs.get(), FSCONFIG_SET_STRING, "mode", mode, 0) != 0 ||
      ::fsconfig(fs.get(), FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) != 0) {
    return UniqueFd();
  }
  return UniqueFd(::fsmount(fs.get(), FSMOUNT_CLOEXEC, MOUNT_ATTR_NOSUID | MOUNT_ATTR_NODEV));
}

// The mount `tree` (a clone, or a fresh file system) put on the folder `at`.
bool attach(int tree, int at) {
  return ::move_mount(tree, "", at, "", MOVE_MOUNT_F_EMPTY_PATH | MOVE_MOUNT_T_EMPTY_PATH) == 0;
}

// The folder `path` inside the new root, made where missing, but only in
// the root's own file systems (`own`: its tmpfs, its /run): a folder below a
// bound one exists there already, or is not made on the host's.
FolderFd placeIn(const FolderFd& root, const std::vector<dev_t>& own, const std::string& path) {
  FolderFd at(::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
  for (const auto& part : std::filesystem::path(path).relative_path()) {
    const std::string name = part.string();
    if (!at || !FolderFd::singleName(name)) return FolderFd();
    struct stat here {};
    if (::fstat(at.get(), &here) != 0) return FolderFd();
    FolderFd next(::openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next && errno == ENOENT && std::count(own.begin(), own.end(), here.st_dev)) next = at.child(name);
    at = std::move(next);
  }
  return at;
}

// The folder open as `from` (a folder of this namespace's), its mount alone
// without what is mounted below it, bound on `at`.
bool bind(int from, int at) {
  const UniqueFd tree(::open_tree(from, "", OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH));
  return tree && attach(tree.get(), at);
}

// Each system folder bound on its name in `root`, or made again as the same link.
bool bindSystemFolders(const FolderFd& root, std::string* why) {
  for (const char* name : kSystemFolders) {
    const std::string host = std::string("/") + name;
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) continue;  // not on this system
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(host.c_str(), target, sizeof target - 1);
      if (n <= 0 || ::symlinkat(std::string(target, static_cast<size_t>(n)).c_str(), root.get(), name) != 0) {
        return failed(why, "the link " + host);
      }
      continue;
    }
    const UniqueFd from(::open(host.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const FolderFd at = root.child(name);
    if (!from || !at || !bind(from.get(), at.get())) return failed(why, "the system folder " + host);
  }
  return true;
}

// Each folder bound at its path in `root`, parents before what lies in them.
bool bindFolders(std::vector<Folder> folders, const FolderFd& root, const std::vector<dev_t>& own, std::string* why) {
  std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) { return a.path.size() < b.path.size(); });
  for (const Folder& folder : folders) {
    const std::string path = std::filesystem::path(folder.path).lexically_normal().string();
    if (path.empty() || path.front() != '/' || path == "/") continue;
    const FolderFd from = FolderFd::open(path);
    if (!from && !folder.same) continue;  // none there to open by name
    if (!from || (folder.same && UserRights::identityOf(from.get()) != UserRights::identityOf(folder.same->get()))) {
      *why = "the folder " + path + " is not the one it was";
      return false;
    }
    const FolderFd at = placeIn(root, own, path);
    if (!at || !bind(from.get(), at.get())) return failed(why, "the folder " + path);
  }
  return true;
}

}  // namespace

bool enterOwnRoot(const std::vector<Folder>& folders, std::string* why) {
  // Private first: a copy still in the host's peer group would pass the
  // new root, and the old one's detach, on to the host.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed(why, "the host's mounts as private");
  const UniqueFd tmpfs = freshTmpfs("0755");
  // Put over "/" itself, so that no folder of the host's is walked to for it.
  if (!tmpfs || ::move_mount(tmpfs.get(), "", AT_FDCWD, "/", MOVE_MOUNT_F_EMPTY_PATH) != 0) {
    return failed(why, "a root of its own");
  }
  const FolderFd root(::fcntl(tmpfs.get(), F_DUPFD_CLOEXEC, 0));
  if (!root || !bindSystemFolders(root, why)) return !root ? failed(why, "a root of its own") : false;
  // rpcbind and the NFS server keep their sockets and state under /run.
  const UniqueFd run = freshTmpfs("0755");
  const FolderFd runAt = root.child("run");
  if (!run || !runAt || !attach(run.get(), runAt.get())) return failed(why, "a /run of its own");
  struct stat rootStat {}, runStat {};
  if (::fstat(root.get(), &rootStat) != 0 || ::fstat(run.get(), &runStat) != 0) return failed(why, "a root of its own");
  if (!bindFolders(folders, root, {rootStat.st_dev, runStat.st_dev}, why)) return false;
  // The old root goes on top of the new one, and is detached from there whole.
  if (::fchdir(root.get()) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0) return failed(why, "pivot_root");
  if (::umount2(".", MNT_DETACH) != 0) return failed(why, "the host's mounts detached");
  if (::chdir("/") != 0) return failed(why, "the new root");
  return true;
}

}  // namespace vc::PrivateMounts
