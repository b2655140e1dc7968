#include "Loader/Loader.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "Platform/InstanceLock.h"
#include "Platform/NotificationCenter.h"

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

}  // namespace

std::string applicationBeside(const std::string& loaderPath) {
  const auto slash = loaderPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : loaderPath.substr(0, slash);
  return (folder.empty() ? std::string("/") : folder + "/") + kApplicationFileName;
}

pid_t spawnDetached(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  SpawnSetup s;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), environ);
  if (rc != 0) {
    error = std::strerror(rc);
    return 0;
  }
  return pid;
}

Result launch(const std::string& application) {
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
  result.pid = spawnDetached(application, {kFromLoader}, result.detail);
  if (result.pid != 0) result.outcome = Outcome::Started;
  return result;
}

}  // namespace loader
