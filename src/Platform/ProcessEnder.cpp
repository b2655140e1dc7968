/*
 * Finds the processes that work in a folder or hold files open there, by reading /proc, and ends
 * the ones the caller picks. processesUsing() records each pid with its executable, and end()
 * compares that executable again, since the pid may have passed to another process in between.
 * Signals go through a pidfd, which stays tied to one process. Targets are handled one after
 * another, so the waits add up, and each lands in exactly one list of the outcome.
 */
#include "Platform/ProcessEnder.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace vc {

namespace {

// readlink() cuts a long target without an error, so a completely filled buffer counts as a
// failure.
std::optional<std::string> readLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<size_t>(n));
  return target;
}

// Compares text only, so both paths must be absolute and free of links. Folder /a/b matches /a/b
// and /a/b/c but not /a/bc; a folder ending in a slash, such as /, matches whatever starts with
// it.
bool isAtOrBelow(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Picks the process entries of /proc: 123 passes, self and 12a do not.
std::optional<pid_t> pidOf(const char* name) {
  char* end = nullptr;
  const long v = std::strtol(name, &end, 10);
  if (*name == '\0' || *end != '\0' || v <= 0) return std::nullopt;
  return static_cast<pid_t>(v);
}

// A process whose links cannot be read counts as not using the folder. Targets such as socket:[5]
// never match an absolute folder.
bool usesFolder(pid_t pid, const std::string& folder) {
  const std::string base = "/proc/" + std::to_string(pid);
  if (auto cwd = readLink(base + "/cwd"); cwd && isAtOrBelow(*cwd, folder)) return true;
  DIR* fds = ::opendir((base + "/fd").c_str());
  if (!fds) return false;
  bool found = false;
  while (dirent* e = ::readdir(fds)) {
    if (e->d_name[0] == '.') continue;
    if (auto target = readLink(base + "/fd/" + e->d_name); target && isAtOrBelow(*target, folder)) {
      found = true;
      break;
    }
  }
  ::closedir(fds);
  return found;
}

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool signalPidfd(int fd, int sig) { return ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0; }

// True once the process behind `fd` has ended (or within `wait`).
bool endedWithin(int fd, std::chrono::milliseconds wait) {
  // A pidfd becomes readable when its process ends, and a wait of 0 asks only for the present
  // state. An interrupted poll starts again with the full wait.
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, static_cast<int>(wait.count()));
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

std::optional<std::string> ProcessEnder::executableOf(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  return readLink("/proc/" + std::to_string(pid) + "/exe");
}

std::vector<ProcessIdentity> ProcessEnder::processesUsing(const std::string& folder) {
  std::vector<ProcessIdentity> found;
  if (folder.empty() || folder[0] != '/') return found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(proc)) {
    const auto pid = pidOf(e->d_name);
    if (!pid || *pid == self || !usesFolder(*pid, folder)) continue;
    // A process whose executable cannot be read is left out, since end() could not confirm it
    // later.
    if (auto exe = executableOf(*pid)) found.push_back({*pid, *exe, lastComponent(*exe)});
  }
  ::closedir(proc);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return found;
}

ProcessEnder::Outcome ProcessEnder::end(const std::vector<ProcessIdentity>& targets, std::chrono::milliseconds grace) {
  Outcome outcome;
  for (const ProcessIdentity& target : targets) {
    if (target.pid <= 0 || target.pid == ::getpid()) {
      outcome.failed.push_back(target);
      continue;
    }
    const int fd = openPidfd(target.pid);
    if (fd < 0) {
      (errno == ESRCH ? outcome.gone : outcome.failed).push_back(target);
      continue;
    }
    // Checked after the pidfd exists: while the process lives its pid is its own.
    const auto running = executableOf(target.pid);
    // Either the process ended after the pidfd was opened, or its link may not be read; the zero
    // wait tells the two apart.
    if (!running) {
      (endedWithin(fd, std::chrono::milliseconds(0)) ? outcome.gone : outcome.failed).push_back(target);
    } else if (*running != target.executable) {
      outcome.otherProgram.push_back(target);
    } else if (!signalPidfd(fd, SIGTERM)) {
      (errno == ESRCH ? outcome.gone : outcome.failed).push_back(target);
    } else if (endedWithin(fd, grace) ||
               (signalPidfd(fd, SIGKILL) && endedWithin(fd, std::chrono::milliseconds(1000)))) {
      // Reached when the process ends within the grace time after SIGTERM, or within one second
      // after SIGKILL.
      outcome.ended.push_back(target);
    } else {
      outcome.failed.push_back(target);
    }
    ::close(fd);
  }
  return outcome;
}

}  // namespace vc
