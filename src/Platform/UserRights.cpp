#include "Platform/UserRights.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "Platform/RootState.h"
#include "Platform/SecretText.h"
#include "Platform/UniqueFd.h"

namespace vc::UserRights {
namespace {

constexpr int kCannotDrop = 77;

using Clock = std::chrono::steady_clock;

// Milliseconds from now until `end`, for poll (0 once it passed).
int msUntil(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

// Everything the child writes until it closes its end, up to one byte past
// `limit`; false when `end` came first.
bool drain(int fd, size_t limit, Clock::time_point end, std::string& out) {
  char buffer[4096];
  bool closed = false;
  while (!closed) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, msUntil(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    closed = n <= 0;
    if (n > 0 && out.size() <= limit) out.append(buffer, std::min(static_cast<size_t>(n), limit + 1 - out.size()));
  }
  wipe(buffer, sizeof buffer);
  return closed;
}

// `child` (root's own, not reaped yet, so its pid is nobody else's) reaped
// by `end`: its wait status, or nothing when it had not ended by then.
std::optional<int> reapBy(pid_t child, const UniqueFd& ended, Clock::time_point end) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child) return status;
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= end) return std::nullopt;
    pollfd p{ended.get(), POLLIN, 0};
    if (ended) ::poll(&p, 1, std::min(msUntil(end), 50));
    else ::usleep(5000);
  }
}

}  // namespace

std::optional<User> User::account(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || found->pw_uid != uid) {
    return std::nullopt;
  }
  // Its group list as the user database gives it, the primary group included.
  std::vector<gid_t> groups(64);
  for (int tries = 0; tries < 8; ++tries) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return User(uid, found->pw_gid, std::move(groups));
    }
    groups.resize(static_cast<size_t>(std::max(count, static_cast<int>(groups.size()) * 2)));
  }
  return std::nullopt;
}

bool keepOnly(std::vector<int> kept) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; ++fd) {
    if (std::find(kept.begin(), kept.end(), fd) == kept.end() && (null < 0 || ::dup2(null, fd) != fd)) return false;
  }
  kept.insert(kept.end(), {0, 1, 2});
  std::sort(kept.begin(), kept.end());
  unsigned from = 0;
  for (const int fd : kept) {
    if (fd >= 0 && static_cast<unsigned>(fd) > from && ::syscall(SYS_close_range, from, fd - 1, 0) != 0) return false;
    from = std::max(from, static_cast<unsigned>(fd) + 1);
  }
  return ::syscall(SYS_close_range, from, ~0U, 0) == 0;
}

namespace {

// A session of this process's own, with no controlling terminal: a
// terminal of root's (an administrator's) is then out of reach, even
// through /dev/tty.
bool ownSession() {
  if (::setsid() < 0 && ::getsid(0) != ::getpid()) return false;
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return errno == ENXIO || errno == ENOENT;
  ::close(tty);
  return false;
}

}  // namespace

bool mayWrite(uid_t uid, int fd) {
  struct stat st {};
  if (uid == 0 || ::fstat(fd, &st) != 0 || st.st_uid == uid ||
      ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0) {
    return true;
  }
  const auto account = User::account(uid);
  const bool member = account && std::count(account->groups().begin(), account->groups().end(), st.st_gid) > 0;
  return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

bool dropFully(const User& user) {
  if (!ownSession()) return false;
  const std::vector<gid_t>& groups = user.groups();
  const uid_t uid = user.uid();
  const gid_t gid = user.gid();
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
      ::setresuid(uid, uid, uid) != 0) {
    return false;
  }
  uid_t r = 0, e = 0, s = 0;
  gid_t rg = 0, eg = 0, sg = 0;
  return ::getresuid(&r, &e, &s) == 0 && r == uid && e == uid && s == uid && ::getresgid(&rg, &eg, &sg) == 0 &&
         rg == gid && eg == gid && sg == gid && (uid == 0 || ::setuid(0) != 0);
}

std::optional<Identity> identityOf(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

std::optional<Identity> identityAs(uid_t owner, const std::function<int()>& open, bool* unanswered,
                                   const char* pausePoint, std::chrono::milliseconds limit) {
  if (unanswered) *unanswered = false;
  const auto account = User::account(owner);
  if (!account) return std::nullopt;
  const Dropped seen = runDropped(*account, [&](int out) {
    const int fd = open();
    const auto identity = identityOf(fd);
    if (fd >= 0) ::close(fd);
    return identity && ::write(out, &*identity, sizeof *identity) == static_cast<ssize_t>(sizeof *identity) ? 0 : 1;
  }, sizeof(Identity), pausePoint, {}, limit);
  if (unanswered) *unanswered = seen.unanswered;
  if (seen.status != 0 || seen.output.size() != sizeof(Identity)) return std::nullopt;
  Identity identity;
  std::memcpy(&identity, seen.output.data(), sizeof identity);
  return identity;
}

std::string unansweredText() {
  return "a process of the user's that root started did not answer within " + std::to_string(kAnswerTime.count()) +
         " seconds (was it stopped?): root ended it";
}

Dropped runDropped(const User& user, const std::function<int(int out)>& work, size_t maxOutput,
                   const char* pausePoint, const std::vector<int>& keep, std::chrono::milliseconds limit) {
  Dropped result;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return result;
  RootState::DroppedPause pause(pausePoint);  // armed before the fork, as root
  const pid_t parent = ::getpid();
  const auto end = Clock::now() + limit;
  const pid_t child = ::fork();
  if (child == 0) {
    // Nothing of root's that the work does not use reaches the user's
    // process (root's logs and folders, a device): it was forked, not run.
    std::vector<int> kept = keep;
    kept.push_back(pipe[1]);
    for (const int fd : pause.descriptors()) kept.push_back(fd);
    // The credentials change clears the parent-death signal: set it after.
    if (!keepOnly(kept) || !dropFully(user) || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
      ::_exit(kCannotDrop);
    }
    pause.wait();
    pause = RootState::DroppedPause(nullptr);
    ::_exit(work(pipe[1]));
  }
  pause = RootState::DroppedPause(nullptr);
  ::close(pipe[1]);
  if (child < 0) {
    ::close(pipe[0]);
    return result;
  }
  const UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  const bool closed = drain(pipe[0], maxOutput, end, result.output);
  ::close(pipe[0]);
  std::optional<int> status = closed ? reapBy(child, ended, end) : std::nullopt;
  if (!status) {
    // Stopped, or asleep where the user holds the key: ended with what it
    // started in its session (its pid is its session's and group's, and is
    // nobody else's while root has not reaped it).
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
    reapBy(child, ended, Clock::now() + std::chrono::seconds(5));  // one that does not die is left unreaped
    result.unanswered = true;
    wipe(result.output);
    result.output.clear();
    return result;
  }
  if (WIFEXITED(*status)) result.status = WEXITSTATUS(*status);
  if (result.output.size() > maxOutput) {
    wipe(result.output);
    result.tooLong = true;
  }
  return result;
}

}  // namespace vc::UserRights
