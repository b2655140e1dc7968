#include "Platform/UserRights.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "Platform/SecretText.h"

namespace vc::UserRights {
namespace {

constexpr int kCannotDrop = 77;

std::vector<gid_t> groupsOf(const User& user) {
  std::vector<gid_t> groups(256);
  int count = static_cast<int>(groups.size());
  const struct passwd* pw = ::getpwuid(user.uid);
  if (!pw || ::getgrouplist(pw->pw_name, user.gid, groups.data(), &count) < 0) return {user.gid};
  groups.resize(static_cast<size_t>(count));
  return groups;
}

bool dropTo(const User& user, const std::vector<gid_t>& groups) {
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
      ::setresuid(user.uid, user.uid, user.uid) != 0) {
    return false;
  }
  uid_t r = 0, e = 0, s = 0;
  gid_t rg = 0, eg = 0, sg = 0;
  return ::getresuid(&r, &e, &s) == 0 && r == user.uid && e == user.uid && s == user.uid &&
         ::getresgid(&rg, &eg, &sg) == 0 && rg == user.gid && eg == user.gid && sg == user.gid &&
         (user.uid == 0 || ::setuid(0) != 0);
}

// Everything the child writes, up to one byte past `limit`.
std::string drain(int fd, size_t limit) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() <= limit) out.append(buffer, std::min(static_cast<size_t>(n), limit + 1 - out.size()));
  }
  wipe(buffer, sizeof buffer);
  return out;
}

}  // namespace

bool dropFully(const User& user) { return dropTo(user, groupsOf(user)); }

std::optional<Identity> identityOf(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

std::optional<Identity> identityAs(uid_t owner, const std::function<int()>& open) {
  const struct passwd* account = ::getpwuid(owner);
  if (!account) return std::nullopt;
  const Dropped seen = runDropped(User{owner, account->pw_gid}, [&](int out) {
    const int fd = open();
    const auto identity = identityOf(fd);
    if (fd >= 0) ::close(fd);
    return identity && ::write(out, &*identity, sizeof *identity) == static_cast<ssize_t>(sizeof *identity) ? 0 : 1;
  }, sizeof(Identity));
  if (seen.status != 0 || seen.output.size() != sizeof(Identity)) return std::nullopt;
  Identity identity;
  std::memcpy(&identity, seen.output.data(), sizeof identity);
  return identity;
}

Dropped runDropped(const User& user, const std::function<int(int out)>& work, size_t maxOutput) {
  Dropped result;
  const std::vector<gid_t> groups = groupsOf(user);  // before the fork: no lookups in the child
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return result;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    // The credentials change clears the parent-death signal: set it after.
    if (!dropTo(user, groups) || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(kCannotDrop);
    ::_exit(work(pipe[1]));
  }
  ::close(pipe[1]);
  if (child > 0) result.output = drain(pipe[0], maxOutput);
  ::close(pipe[0]);
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (child > 0 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (result.output.size() > maxOutput) {
    wipe(result.output);
    result.tooLong = true;
  }
  return result;
}

}  // namespace vc::UserRights
