#include "Platform/ProcessRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <unordered_map>

#include "Platform/ChildSession.h"
#include "Platform/MainThreadWatch.h"
#include "Platform/StopSignal.h"
#include "Platform/UniqueFd.h"

extern char** environ;

namespace vc {
namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

std::string errnoText(int err) {
  char buffer[256];
  return ::strerror_r(err, buffer, sizeof buffer);  // GNU form: returns the text
}

std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The PATH the child will see decides where a bare program name is found.
std::string searchPath(const ProcessSpec& spec) {
  for (auto it = spec.extraEnv.rbegin(); it != spec.extraEnv.rend(); ++it) {
    if (it->rfind("PATH=", 0) == 0) return it->substr(5);
  }
  const char* inherited = spec.cleanEnvironment ? nullptr : std::getenv("PATH");
  return inherited ? inherited : kDefaultPath;
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::access(path.c_str(), X_OK) == 0 && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> findProgram(const ProcessSpec& spec, std::string& error) {
  if (spec.program.empty()) {
    error = "no program given";
    return std::nullopt;
  }
  if (spec.program.find('/') != std::string::npos) return spec.program;
  const std::string path = searchPath(spec);
  for (size_t begin = 0; begin <= path.size();) {
    size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    const std::string dir = end > begin ? path.substr(begin, end - begin) : ".";
    std::string candidate = dir + "/" + spec.program;
    if (isExecutableFile(candidate)) return candidate;
    begin = end + 1;
  }
  error = "cannot start " + spec.program + ": not found in PATH";
  return std::nullopt;
}

// Inherited entries, less those the spec overrides, then the spec's own
// (a later entry of the same name wins).
std::vector<std::string> environmentFor(const std::vector<std::string>& extra, bool clean) {
  std::unordered_map<std::string_view, size_t> lastOf;
  for (size_t i = 0; i < extra.size(); ++i) lastOf[nameOf(extra[i])] = i;
  std::vector<std::string> env;
  for (char** e = environ; !clean && e && *e; ++e) {
    if (!lastOf.count(nameOf(*e))) env.emplace_back(*e);
  }
  for (size_t i = 0; i < extra.size(); ++i) {
    if (lastOf[nameOf(extra[i])] == i && extra[i].find('=') != std::string::npos) env.push_back(extra[i]);
  }
  return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A closed descriptor 0..2 in this process would hand a new pipe one of
// those numbers, which the child's own redirections then clobber.
bool keepAboveStdio(UniqueFd& fd) {
  if (fd.get() > 2) return true;
  fd.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  return fd.valid();
}

struct Pipe {
  UniqueFd read, write;
};

bool makePipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return keepAboveStdio(pipe.read) && keepAboveStdio(pipe.write);
}

// File actions and attributes of one spawn, released on every path.
class SpawnPlan {
 public:
  SpawnPlan() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnPlan() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attr() { return &attr_; }

  // Own process group, empty signal mask, every signal at its default
  // (an ignored SIGPIPE here must not be inherited by a tool).
  void isolate() {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setpgroup(&attr_, 0);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }

  // The last file action: descriptors other code opened without O_CLOEXEC
  // stay out of the child (all beyond `keep`).
  void closeTheRest(int keep) {
#if __GLIBC_PREREQ(2, 34)
    posix_spawn_file_actions_addclosefrom_np(&actions_, keep + 1);
#endif
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

struct ChildStreams {
  Pipe in, out, err;
  UniqueFd given, passed;  // copies of the spec's descriptors
};

bool routeOutput(SpawnPlan& plan, int target, ProcessSpec::Stream mode, Pipe& pipe) {
  switch (mode) {
    case ProcessSpec::Stream::Capture:
      if (!makePipe(pipe)) return false;
      return posix_spawn_file_actions_adddup2(plan.actions(), pipe.write.get(), target) == 0;
    case ProcessSpec::Stream::Discard:
      return posix_spawn_file_actions_addopen(plan.actions(), target, "/dev/null", O_WRONLY, 0) == 0;
    case ProcessSpec::Stream::Inherit:
      return true;
  }
  return false;
}

// A caller's descriptor copied above every number the child's own
// redirections write to, so none of them clobbers it first.
bool copyAbove(int fd, UniqueFd& copy) {
  if (fd < 0) return true;
  copy.reset(::fcntl(fd, F_DUPFD_CLOEXEC, ProcessSpec::kPassedDescriptor + 1));
  return copy.valid();
}

bool routeStreams(SpawnPlan& plan, const ProcessSpec& spec, ChildStreams& s) {
  bool ok;
  if (s.given.valid()) {
    ok = posix_spawn_file_actions_adddup2(plan.actions(), s.given.get(), 0) == 0;
  } else if (spec.stdinData && !spec.stdinData->empty()) {
    // Our end never blocks: input is fed between reads of the output.
    ok = makePipe(s.in) && ::fcntl(s.in.write.get(), F_SETFL, O_NONBLOCK) == 0 &&
         posix_spawn_file_actions_adddup2(plan.actions(), s.in.read.get(), 0) == 0;
  } else {
    ok = posix_spawn_file_actions_addopen(plan.actions(), 0, "/dev/null", O_RDONLY, 0) == 0;
  }
  ok = ok && routeOutput(plan, 1, spec.stdoutMode, s.out);
  if (spec.mergeStderr) ok = ok && posix_spawn_file_actions_adddup2(plan.actions(), 1, 2) == 0;
  else ok = ok && routeOutput(plan, 2, spec.stderrMode, s.err);
  if (!s.passed.valid()) return ok;
  return ok && posix_spawn_file_actions_adddup2(plan.actions(), s.passed.get(), ProcessSpec::kPassedDescriptor) == 0;
}

std::string describeSpawnFailure(const ProcessSpec& spec, int err) {
  std::string text = "cannot start " + spec.program + ": ";
  struct stat st {};
  const std::string& dir = spec.workingDirectory;
  if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    text += "working directory " + dir + ": ";
  }
  return text + errnoText(err);
}

void spawnAndRun(const ProcessSpec& spec, const std::string& path, ProcessResult& result) {
  SpawnPlan plan;
  ChildStreams streams;
  plan.isolate();
  if (!copyAbove(spec.stdinDescriptor, streams.given) || !copyAbove(spec.passedDescriptor, streams.passed) ||
      !routeStreams(plan, spec, streams)) {
    result.startError = "cannot start " + spec.program + ": " + errnoText(errno);
    return;
  }
  if (!spec.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(plan.actions(), spec.workingDirectory.c_str());
  }
  plan.closeTheRest(streams.passed.valid() ? ProcessSpec::kPassedDescriptor : 2);

  std::vector<std::string> argvTexts{spec.program};
  argvTexts.insert(argvTexts.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv = pointersTo(argvTexts);
  std::vector<std::string> envTexts;
  std::vector<char*> envp;
  if (!spec.extraEnv.empty() || spec.cleanEnvironment) {
    envTexts = environmentFor(spec.extraEnv, spec.cleanEnvironment);
    envp = pointersTo(envTexts);
  }

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), plan.actions(), plan.attr(), argv.data(),
                               envp.empty() ? environ : envp.data());
  if (rc != 0) {
    result.startError = describeSpawnFailure(spec, rc);
    return;
  }
  result.started = true;
  // The child's processor time is counted from its start: a limit set now still holds all of it.
  if (spec.cpuLimit) {
    const rlim_t seconds = static_cast<rlim_t>(spec.cpuLimit->count());
    const rlimit cpu{seconds, seconds};
    if (::prlimit(pid, RLIMIT_CPU, &cpu, nullptr) != 0 && errno != ESRCH) ::kill(-pid, SIGKILL);
  }
  streams.given.reset();
  streams.passed.reset();
  streams.in.read.reset();
  streams.out.write.reset();
  streams.err.write.reset();

  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  ChildSession session(pid, std::move(pidfd),
                       ChildPipes{std::move(streams.in.write), std::move(streams.out.read),
                                  std::move(streams.err.read)},
                       spec);
  session.run(result);
}

// "program arg1 arg2", for the main-thread record.
std::string describe(const ProcessSpec& spec) {
  std::string line = spec.program;
  for (const std::string& arg : spec.args) line += ' ' + arg;
  return line;
}

}  // namespace

ProcessResult ProcessRunner::run(const ProcessSpec& spec) {
  if (MainThreadWatch::onMainThread()) MainThreadWatch::note(describe(spec));
  ProcessResult result;
  if (spec.stop && spec.stop->requested()) {
    result.stopped = true;
    result.startError = "not started: stop requested";
    return result;
  }
  if (spec.cpuLimit && spec.cpuLimit->count() <= 0) {
    result.startError = "not started: no processor time is left for " + spec.program;
    return result;
  }
  try {
    if (auto path = findProgram(spec, result.startError)) spawnAndRun(spec, *path, result);
  } catch (const std::exception&) {
    // Only allocation can throw here; the session has killed and reaped the child.
    result.startError = "out of memory";
  }
  return result;
}

ProcessResult ProcessRunner::runShell(const std::string& commandLine, ProcessSpec base) {
  base.program = "/bin/sh";
  base.args = {"-c", commandLine};
  return run(base);
}

bool ProcessRunner::canStart(const ProcessSpec& spec) {
  std::string error;
  const std::optional<std::string> program = findProgram(spec, error);
  return program && isExecutableFile(*program);
}

ProcessRunner& ProcessRunner::shared() {
  static ProcessRunner runner;
  return runner;
}

}  // namespace vc
