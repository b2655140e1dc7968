/*
 * Spawns a helper program with its output sent to a log or to /dev/null, then follows it by
 * polling waitpid(). running() is the one place that reaps the process and records its status;
 * wait(), stop() and the destructor all go through it.
 */
#include "mac_ntfs/nfsapp/Child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "Platform/FolderFd.h"
#include "mac_ntfs/nfsapp/AppLogs.h"
#include "Platform/SystemTools.h"

Child::~Child() { stop(std::chrono::seconds(5)); }

std::string Child::systemProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  // When no such program is found, the path cannot exist and the spawn fails, instead of some
  // other program being run.
  return vc::SystemTools::hostProgram(name).value_or("/nonexistent/" + name);
}

bool Child::start(const std::vector<std::string>& argv, const vc::FolderFd* logFolder, const std::string& logName) {
  if (argv.empty()) return false;
  const std::string program = systemProgram(argv[0]);
  std::vector<char*> args;
  // These pointers borrow argv's strings, which outlive the spawn.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* env[] = {path.data(), nullptr};
  const int log = logFolder && !logName.empty() ? AppLogs::open(*logFolder, logName) : -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (log >= 0) posix_spawn_file_actions_adddup2(&actions, log, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Must follow the action that sets descriptor 1, because standard error copies whatever 1 is by
  // then.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  if (log >= 0) ::close(log);
  if (rc != 0) pid_ = -1;
  started_ = rc == 0;
  return rc == 0;
}

bool Child::running() {
  if (pid_ < 0) return false;
  int st = 0;
  pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == 0) return true;
  status_ = (r == pid_ && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  // Once reaped, the number may belong to another process, so it is forgotten and stop() cannot
  // signal it.
  pid_ = -1;
  return false;
}

bool Child::wait(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void Child::stop(std::chrono::milliseconds grace) {
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  if (wait(grace)) return;
  ::kill(pid_, SIGKILL);
  // Bounded as well: a process that does not end even after SIGKILL holds the caller up for about
  // 5 more seconds, not forever.
  wait(std::chrono::seconds(5));
}
