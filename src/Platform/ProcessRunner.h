// ProcessRunner: the one way this code base starts a child process.
//
// Children are spawned with posix_spawn into a process group of their own,
// with an empty signal mask, every signal at its default disposition and no
// descriptor of ours beyond 0, 1 and 2. Their output pipes are drained while
// they run (never a deadlock on a full pipe); a child that writes more than
// maxOutputBytes to a captured stream is ended as if its time limit had
// passed, and the run counts as failed. Standard input
// can be fed from a string, which is how secrets reach a tool (never through
// argv). Input is written between reads of the output, so a large input and a
// large output cannot block each other; a child that stops reading its input
// early is not an error (SIGPIPE never reaches this process).
//
// A time limit ends the whole process group: SIGTERM first, SIGKILL after
// killGrace, so a `sh -c` wrapper cannot leave its own children behind. A
// stop signal requested while the child runs ends it the same way, at once;
// one requested before the start starts nothing. When
// the child itself has exited but a member of its group still holds an output
// pipe, run() reads on for at most about 200 ms and then returns, leaving
// that member running (unless the time limit had ended the child: then the
// whole group is killed once the grace is over).
//
// A program that cannot be started gives started == false and a startError,
// never a crash and never a zombie. Every descriptor run() opens is closed
// before it returns.
//
// Thread safety: run() may be called from any number of threads at once. It
// reads the process environment (environ, PATH): do not change it meanwhile.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

class StopSignal;

struct ProcessSpec {
  // Tools print kilobytes; a child past this is broken or hostile.
  static constexpr size_t kDefaultMaxOutput = size_t{32} << 20;

  // Absolute path, or a name looked up in the PATH the child will get (from
  // extraEnv when it sets one). argv[0] is this text as given.
  std::string program;
  std::vector<std::string> args;  // argv[1..]; argv[0] is the program

  // Extra environment entries "NAME=value"; they override the inherited ones.
  std::vector<std::string> extraEnv;
  // The child gets extraEnv alone, nothing of this process's environment.
  bool cleanEnvironment = false;

  // Bytes written to the child's standard input, which is then closed.
  // Without it (or when empty) the child's standard input is /dev/null.
  std::optional<std::string> stdinData;
  // Instead of stdinData: this open descriptor is the child's standard
  // input (the child shares its file offset). Not owned; not closed.
  int stdinDescriptor = -1;
  // This open descriptor reaches the child as descriptor kPassedDescriptor
  // (so a tool can be named "/dev/fd/3" for it); every other descriptor
  // beyond the standard three stays out. Not owned; not closed.
  static constexpr int kPassedDescriptor = 3;
  int passedDescriptor = -1;

  enum class Stream { Capture, Discard, Inherit };
  Stream stdoutMode = Stream::Capture;
  Stream stderrMode = Stream::Capture;
  // Standard error goes wherever standard output goes: into the same pipe,
  // interleaved in the order the child wrote them (stderrMode is ignored).
  bool mergeStderr = false;

  // Counted from the start; 0 means no limit. A child ended by it has
  // timedOut set and keeps the output that arrived before.
  std::chrono::milliseconds timeout{0};
  // Time between SIGTERM and SIGKILL when the limit is reached.
  std::chrono::milliseconds killGrace{2000};

  std::string workingDirectory;  // empty: inherit

  // Most processor time (user and system) the child may use, in whole
  // seconds (none: no limit): its RLIMIT_CPU, set as soon as it is started.
  // A limit that is given is always set; with none left (0 or less) nothing
  // is started. The limit counts from the start, whatever ran before it was
  // set; a child past it is killed (termSignal SIGKILL).
  std::optional<std::chrono::seconds> cpuLimit;

  // Called on the thread inside run() with each piece of captured standard
  // output as it arrives (it is kept in `out` as well). Pieces follow the
  // child's writes, not its lines. Must not throw.
  std::function<void(std::string_view piece)> onOutput;
  // Not owned; must outlive run(). Once it reads true, the child's process
  // group is ended like a timed-out one (SIGTERM, SIGKILL after killGrace)
  // and the result says cancelled. It is looked at every few milliseconds.
  const std::atomic<bool>* cancel = nullptr;

  // Most bytes kept of each captured stream (of both, when merged); one
  // byte more ends the child and sets outputTooLarge.
  size_t maxOutputBytes = kDefaultMaxOutput;

  // When given: requested before the start, nothing is started; requested
  // while the child runs, the child is ended at once (it wakes the wait,
  // unlike `cancel`), as by the time limit. Either way `stopped` is set.
  std::shared_ptr<const StopSignal> stop;
};

struct ProcessResult {
  bool started = false;      // false: the program could not be started
  std::string startError;    // why it could not be started
  int exitStatus = -1;       // exit code when the child exited normally
  int termSignal = 0;        // signal number when a signal ended it
  bool timedOut = false;     // the time limit ended it
  bool cancelled = false;    // ProcessSpec::cancel ended it
  bool outputTooLarge = false;  // it wrote past maxOutputBytes; the output is cut there
  bool stopped = false;      // the stop signal kept it from starting or ended it
  std::string out;           // captured standard output (or both, when merged)
  std::string err;           // captured standard error
  std::string refusal;       // a launcher declined to start it: why, in words meant for the user

  // Something other than the child's own exit decided how it ended.
  bool endedByRunner() const { return timedOut || cancelled || outputTooLarge || stopped; }
  // Exited normally with status 0 and was not ended by the runner.
  bool ok() const { return started && !endedByRunner() && termSignal == 0 && exitStatus == 0; }
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // Runs the child to its end on the calling thread. Never throws; a program
  // that cannot be started gives started == false.
  virtual ProcessResult run(const ProcessSpec& spec);

  // "/bin/sh" "-c" commandLine, with the other fields of `base`.
  ProcessResult runShell(const std::string& commandLine, ProcessSpec base = {});

  // The process-wide runner. Tests may construct their own or subclass.
  static ProcessRunner& shared();

  // Whether run() would find `spec.program` (a path, or a name on the PATH
  // the child would see) as an executable file.
  static bool canStart(const ProcessSpec& spec);
};

}  // namespace vc
