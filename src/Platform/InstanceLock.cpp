/*
 * Guards a per-user lock file with flock(), where holding the lock means keeping its descriptor
 * open. acquire() stores that descriptor in the object, while probe() lets its own close on
 * return. Both go through the same folder and file checks, and an empty path from a refused folder
 * ends as Unavailable or Unknown.
 */
#include "Platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "Platform/Notify/SocketFolder.h"

namespace vc {

namespace {

std::string lockPath(std::string folder) {
  if (folder.empty()) folder = SocketFolder::userDefault();
  if (!SocketFolder(folder).prepare()) return {};
  return folder + "/" + InstanceLock::kFileName;
}

// The lock file, refused unless it is a regular file of ours.
UniqueFd openLockFile(const std::string& path) {
  if (path.empty()) return {};
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return {};
  return fd;
}

// 1 taken, 0 taken by us now, -1 failure.
int tryLock(int fd) {
  int rc;
  // A signal can interrupt flock(), so EINTR means try again, not failure.
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return 0;
  return errno == EWOULDBLOCK ? 1 : -1;
}

}  // namespace

InstanceLock::InstanceLock(std::string folder) : path_(lockPath(std::move(folder))) {}

InstanceLock::State InstanceLock::acquire() {
  // flock() treats a second open of the file as another holder, even within one process, so
  // without this check the object would find its own lock Taken.
  if (held()) return State::Held;
  UniqueFd fd = openLockFile(path_);
  if (!fd) return State::Unavailable;
  switch (tryLock(fd.get())) {
    case 0:
      fd_ = std::move(fd);
      return State::Held;
    case 1:
      return State::Taken;
    default:
      return State::Unavailable;
  }
}

InstanceLock::Probe InstanceLock::probe(const std::string& folder) {
  UniqueFd fd = openLockFile(lockPath(folder));
  if (!fd) return Probe::Unknown;
  switch (tryLock(fd.get())) {
    case 0:
      return Probe::Free;  // closing the descriptor lets it go again
    case 1:
      return Probe::Taken;
    default:
      return Probe::Unknown;
  }
}

}  // namespace vc
