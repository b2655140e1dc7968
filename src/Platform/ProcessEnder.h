// ProcessEnder: which processes keep a folder busy, and ending chosen ones
// safely.
//
// A process is named by its pid together with the program it runs (the
// target of /proc/<pid>/exe). end() signals a pid only while it still runs
// exactly that program: a process that has gone, or a pid reused by another
// program, is left alone. The check and the signals go through a pidfd, so
// the signal reaches the process that was checked or nothing.
//
// Threads: every member may be called from any thread; end() blocks for up
// to `grace` per process that does not end on SIGTERM.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vc {

struct ProcessIdentity {
  pid_t pid = -1;
  std::string executable;  // absolute path of the program
  std::string name;        // its last path component
};

class ProcessEnder {
 public:
  // The program `pid` runs now; none when it has gone or is not ours to read.
  static std::optional<std::string> executableOf(pid_t pid);

  // Processes whose working folder or an open file lies at or below `folder`
  // (an absolute path), in pid order; this process is never listed.
  static std::vector<ProcessIdentity> processesUsing(const std::string& folder);

  struct Outcome {
    std::vector<ProcessIdentity> ended;         // signalled and gone
    std::vector<ProcessIdentity> gone;          // had already ended
    std::vector<ProcessIdentity> otherProgram;  // the pid runs another program now: untouched
    std::vector<ProcessIdentity> failed;        // could not be checked or would not end
  };

  // SIGTERM, then SIGKILL when still running after `grace`.
  static Outcome end(const std::vector<ProcessIdentity>& targets,
                     std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
};

}  // namespace vc
