// Child: a helper program the NFS app starts with argv (never a shell) and
// ends itself; the process is reaped when it ends or when the object goes.
// The app runs as root: the program is found once in the system folders
// (never through a PATH it was given) and gets a fixed PATH and nothing else
// of the app's environment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/FolderFd.h"

class Child {
 public:
  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Output of the child goes to the log `logName` in `logFolder` (appended,
  // within AppLogs' bounds; the folder opened beforehand, held by its
  // descriptor), or nowhere when there is none. The file is opened without
  // following a link.
  bool start(const std::vector<std::string>& argv, const vc::FolderFd* logFolder = nullptr,
             const std::string& logName = {});
  // `name` in /usr/sbin, /usr/bin, /sbin or /bin.
  static std::string systemProgram(const std::string& name);
  bool running();
  // It was started and has ended since.
  bool ended() { return started_ && !running(); }
  // Exit status once it ended (-1 while running or when killed by a signal).
  int status() const { return status_; }
  // SIGTERM, then SIGKILL after `grace`; waits for the end.
  void stop(std::chrono::milliseconds grace);
  // Waits at most `limit` for the child's own end.
  bool wait(std::chrono::milliseconds limit);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool started_ = false;
};

// Waits until `ready()` holds, checking every 20 ms, for at most `limit`.
#include <thread>
template <typename F>
bool waitUntil(std::chrono::milliseconds limit, F ready) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
