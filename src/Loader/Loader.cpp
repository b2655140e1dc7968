#include "Loader/Loader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/InstanceLock.h"
#include "Platform/LaunchReadiness.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"

extern char** environ;

namespace loader {

namespace {

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// `fd` moved above the descriptors the child's set-up writes to (a loader
// started with a standard stream closed would hand those out).
int aboveStandard(int fd) {
  if (fd < 0 || fd > vc::LaunchReadiness::kDescriptor) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, vc::LaunchReadiness::kDescriptor + 1);
  ::close(fd);
  return moved;
}

// This environment with the readiness variable naming descriptor 3.
std::vector<std::string> environmentWithReadiness() {
  const std::string prefix = std::string(vc::LaunchReadiness::kVariable) + "=";
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) out.emplace_back(*e);
  out.push_back(prefix + std::to_string(vc::LaunchReadiness::kDescriptor));
  return out;
}

off_t sizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The end of what the application appended to its log from `from` on.
std::string writtenSince(const std::string& path, off_t from) {
  vc::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return {};
  const off_t end = sizeOf(path);
  if (end <= from) return {};
  const off_t start = std::max<off_t>(from, end - off_t(kDetailBytes));
  std::string text(size_t(end - start), '\0');
  const ssize_t n = ::pread(fd.get(), text.data(), text.size(), start);
  text.resize(n > 0 ? size_t(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Waits for the readiness byte: true when it came, false at end-of-file
// (the application ended first) or when `wait` passed (`timedOut` then).
bool waitForWindow(int readyFd, std::chrono::milliseconds wait, bool& timedOut) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      return false;
    }
    pollfd p{readyFd, POLLIN, 0};
    const int r = ::poll(&p, 1, int(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char byte = 0;
    const ssize_t n = ::read(readyFd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

std::string endedHow(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return "the application ended before its window was up";
  if (WIFEXITED(status)) return "the application ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "the application was ended by signal " + std::to_string(WTERMSIG(status));
  return "the application ended before its window was up";
}

}  // namespace

std::string applicationBeside(const std::string& loaderPath) {
  const auto slash = loaderPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : loaderPath.substr(0, slash);
  return (folder.empty() ? std::string("/") : folder + "/") + kApplicationFileName;
}

std::string consoleLogPath() { return vc::Paths::logsFolder() + "/" + kConsoleLogName; }

Spawned spawnDetached(const std::string& program, const std::vector<std::string>& args, const std::string& outputPath) {
  Spawned out;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    out.error = std::strerror(errno);
    return out;
  }
  vc::UniqueFd readEnd(pipeFds[0]), writeEnd(aboveStandard(pipeFds[1]));
  const auto slash = outputPath.rfind('/');
  if (slash != std::string::npos) vc::Paths::makeFolders(outputPath.substr(0, slash));
  int logFd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (logFd < 0) logFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  vc::UniqueFd output(aboveStandard(logFd));

  SpawnSetup s;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output.valid()) {
    posix_spawn_file_actions_adddup2(&s.actions, output.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&s.actions, output.get(), STDERR_FILENO);
  }
  posix_spawn_file_actions_adddup2(&s.actions, writeEnd.get(), vc::LaunchReadiness::kDescriptor);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, vc::LaunchReadiness::kDescriptor + 1);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = environmentWithReadiness();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), envp.data());
  if (rc != 0) {
    out.error = std::strerror(rc);
    return out;
  }
  out.pid = pid;
  out.readyFd = ::dup(readEnd.get());
  return out;
}

Result launch(const std::string& application, std::chrono::milliseconds wait) {
  Result result;
  if (vc::InstanceLock::probe() == vc::InstanceLock::Probe::Taken) {
    vc::DistributedNotificationCenter center;
    center.post(kReopenNotification);
    result.outcome = Outcome::BroughtForward;
    return result;
  }
  if (::access(application.c_str(), X_OK) != 0) {
    result.detail = application + ": " + std::strerror(errno);
    return result;
  }
  const std::string log = consoleLogPath();
  const off_t before = sizeOf(log);
  Spawned spawned = spawnDetached(application, {kFromLoader}, log);
  if (spawned.pid == 0) {
    result.detail = spawned.error;
    return result;
  }
  vc::UniqueFd ready(spawned.readyFd);
  bool timedOut = false;
  if (waitForWindow(ready.get(), wait, timedOut) || timedOut) {
    result.outcome = Outcome::Started;
    result.pid = spawned.pid;
    result.windowUp = !timedOut;
    return result;
  }
  result.detail = endedHow(spawned.pid);
  if (const std::string said = writtenSince(log, before); !said.empty()) result.detail += ":\n" + said;
  // A start that lost the race to another one: that one is up now.
  if (vc::InstanceLock::probe() == vc::InstanceLock::Probe::Taken) {
    result.outcome = Outcome::BroughtForward;
    result.detail.clear();
  }
  return result;
}

}  // namespace loader
