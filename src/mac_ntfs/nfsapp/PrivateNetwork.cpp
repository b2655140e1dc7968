#include "mac_ntfs/nfsapp/PrivateNetwork.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Platform/PrivateMounts.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"

namespace privnet {
namespace {

bool loopbackUp() {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ::ioctl(s, SIOCGIFFLAGS, &req) == 0;
  req.ifr_flags = short(req.ifr_flags | IFF_UP | IFF_RUNNING);
  ok = ok && ::ioctl(s, SIOCSIFFLAGS, &req) == 0;
  ::close(s);
  return ok;
}

pid_t app = -1;

// How long the first process waits for the window's server once the app's
// mounts are gone: the server's last flush of the partition.
constexpr int kServerEndSeconds = 15;

// `pid`, a child, ended within `seconds`, or is ended then.
void reap(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The app splits in two: its first process, whose pid its server and a
// detach know, forgets (`forget`), holds nothing but `notice` and ends as
// the other ends; the other goes on as the first process of the new PID
// namespace, and ends (SIGKILL) as soon as the first ends, however that
// ends. Once the other ended, the first leaves the app's mounts for the
// host's (`hostMounts`), so that they go, and waits for `server`. False (in
// the process that goes on) when the split failed.
bool split(int notice, pid_t server, int hostMounts, const std::function<void()>& forget, std::string* why) {
  app = ::getpid();
  const vc::UniqueFd first(static_cast<int>(::syscall(SYS_pidfd_open, app, 0)));
  const pid_t on = first ? ::fork() : -1;
  if (on < 0) {
    *why = std::string("the app's own PID namespace: ") + std::strerror(errno);
    return false;
  }
  if (on == 0) {
    ::close(hostMounts);
    pollfd gone{first.get(), POLLIN, 0};
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::poll(&gone, 1, 0) != 0) ::_exit(1);
    return true;
  }
  std::vector<int> kept = {0, 1, 2, hostMounts};
  if (notice >= 0) kept.push_back(notice);
  vc::UserRights::keepOnly(kept);
  if (forget) forget();
  int status = 0;
  while (::waitpid(on, &status, 0) < 0 && errno == EINTR) {
  }
  if (server > 0) {
    ::setns(hostMounts, CLONE_NEWNS);
    reap(server, kServerEndSeconds);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
}

}  // namespace

pid_t appPid() { return app > 0 ? app : ::getpid(); }

bool enter(int notice, pid_t server, const std::vector<vc::PrivateMounts::Folder>& reached,
           const std::function<void()>& forget, std::string* why) {
  // A working folder would hold its mount in the app's namespace.
  const int hostMounts = ::chdir("/") == 0 ? ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC) : -1;
  if (hostMounts < 0 || ::unshare(CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWPID) != 0) {
    *why = std::string(hostMounts < 0 ? "the host's mounts: " : "unshare: ") + std::strerror(errno);
    if (hostMounts >= 0) ::close(hostMounts);
    return false;
  }
  if (!split(notice, server, hostMounts, forget, why)) return false;
  if (!vc::PrivateMounts::enterOwnRoot(reached, why)) return false;
  if (!loopbackUp()) {
    *why = "loopback interface";
    return false;
  }
  return true;
}

}  // namespace privnet
