#include "core/DeviceHolds.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "Platform/RootState.h"

namespace macsim::DeviceHolds {
namespace {

constexpr uint32_t kTold = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

std::string nameOf(dev_t rdev) { return std::to_string(::major(rdev)) + "-" + std::to_string(::minor(rdev)); }

// The device's file in root's folder, made when missing; -1 when it cannot be.
int lockFile(dev_t rdev, int flags) {
  const vc::FolderFd folder = vc::RootState::devices();
  return folder ? folder.openFile(nameOf(rdev), flags | O_CREAT, 0600) : -1;
}

bool lockNow(int fd, int how) {
  int r;
  while ((r = ::flock(fd, how | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return r == 0;
}

}  // namespace

std::optional<Hold> Hold::take(dev_t rdev) {
  Hold h;
  h.lock_.reset(lockFile(rdev, O_RDONLY));
  h.notice_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!h.lock_ || !h.notice_ ||
      ::inotify_add_watch(h.notice_.get(), ("/proc/self/fd/" + std::to_string(h.lock_.get())).c_str(), kTold) < 0) {
    return std::nullopt;
  }
  // A detach holds the file only for as long as it takes to see that
  // nobody else does: waiting for it is short.
  int r;
  while ((r = ::flock(h.lock_.get(), LOCK_SH)) != 0 && errno == EINTR) {
  }
  if (r != 0) return std::nullopt;
  return h;
}

bool Hold::told() const {
  pollfd p{notice_.get(), POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

bool held(dev_t rdev) {
  const vc::UniqueFd fd(lockFile(rdev, O_RDONLY));
  return !fd || !lockNow(fd.get(), LOCK_EX);
}

bool release(dev_t rdev, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const vc::UniqueFd fd(lockFile(rdev, O_RDONLY));
  const vc::UniqueFd closed(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd || !closed ||
      ::inotify_add_watch(closed.get(), ("/proc/self/fd/" + std::to_string(fd.get())).c_str(), IN_CLOSE_NOWRITE) < 0 ||
      ::futimens(fd.get(), nullptr) != 0) {
    return false;
  }
  // Each holder closes its file once it let go: try again then.
  while (!lockNow(fd.get(), LOCK_EX)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{closed.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000))) > 0) {
      char events[4096];
      while (::read(closed.get(), events, sizeof events) > 0) {
      }
    }
  }
  return true;
}

}  // namespace macsim::DeviceHolds
