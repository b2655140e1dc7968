// ProcessRunner: the one way this code base starts a child process.
//
// Children are spawned with posix_spawn into a process group of their own.
// Their output pipes are drained while they run (no size limit, never a
// deadlock on a full pipe); standard input can be fed from a string, which is
// how secrets reach a tool (never through argv). A time limit ends the whole
// process group: SIGTERM first, SIGKILL after a short grace, so a `sh -c`
// wrapper cannot leave its own children behind.
//
// Thread safety: run() may be called from any number of threads at once.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vc {

struct ProcessSpec {
  std::string program;            // absolute path, or a name looked up in PATH
  std::vector<std::string> args;  // argv[1..]; argv[0] is the program

  // Extra environment entries "NAME=value"; they override the inherited ones.
  std::vector<std::string> extraEnv;

  // Bytes written to the child's standard input, which is then closed.
  // Without it the child's standard input is /dev/null.
  std::optional<std::string> stdinData;

  enum class Stream { Capture, Discard, Inherit };
  Stream stdoutMode = Stream::Capture;
  Stream stderrMode = Stream::Capture;
  // Standard error goes into the same pipe as standard output, interleaved
  // in the order the child wrote them (stderrMode is then ignored).
  bool mergeStderr = false;

  // 0 means no limit.
  std::chrono::milliseconds timeout{0};
  // Time between SIGTERM and SIGKILL when the limit is reached.
  std::chrono::milliseconds killGrace{2000};

  std::string workingDirectory;  // empty: inherit
};

struct ProcessResult {
  bool started = false;      // false: the program could not be started
  std::string startError;    // why it could not be started
  int exitStatus = -1;       // exit code when the child exited normally
  int termSignal = 0;        // signal number when a signal ended it
  bool timedOut = false;     // the time limit ended it
  std::string out;           // captured standard output (or both, when merged)
  std::string err;           // captured standard error

  // Exited normally with status 0 and was not ended by the time limit.
  bool ok() const { return started && !timedOut && termSignal == 0 && exitStatus == 0; }
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // Runs the child to its end. Never throws; a program that cannot be started
  // gives started == false.
  virtual ProcessResult run(const ProcessSpec& spec);

  // "/bin/sh" "-c" commandLine, with the other fields of `base`.
  ProcessResult runShell(const std::string& commandLine, ProcessSpec base = {});

  // The process-wide runner. Tests may construct their own or subclass.
  static ProcessRunner& shared();
};

}  // namespace vc
