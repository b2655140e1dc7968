// NfsShare: the test side of an export served by the NTFS write service's
// NFS app: where it is (the app's share file) and a user-space NFS client
// (libnfs) run in a child process that joins the app's network namespace.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

struct nfs_context;

namespace vctest {

struct NfsShare {
  pid_t pid = 0;
  int nfsPort = 0;
  int mountPort = 0;
  std::string exportPath;

  // Where the NFS app keeps its logs and share files for `user` (this
  // process's by default): root's own folder (the test's root state when
  // one is set).
  static std::string logFolder(uid_t user = ::getuid());
  // "<logFolder>/nfs-share-<partition>", waited for up to `seconds`.
  static std::optional<NfsShare> find(const std::string& partition, int seconds = 10, uid_t user = ::getuid());
  // Runs `work` with a mounted client in a child process; its result, or
  // false when the child could not join, mount, or took longer than `seconds`.
  bool client(const std::function<bool(nfs_context*)>& work, int seconds = 120) const;
};

// Client helpers for `work`.
bool nfsWriteFile(nfs_context* nfs, const std::string& path, const std::string& bytes);
bool nfsRename(nfs_context* nfs, const std::string& from, const std::string& to);

}  // namespace vctest
