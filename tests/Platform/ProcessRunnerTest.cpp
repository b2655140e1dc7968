/*
 * Runs real child processes through ProcessRunner and checks what comes back in ProcessResult. A
 * test fills a ProcessSpec, often through shellSpec(), calls run() or runShell(), and then reads
 * the captured streams, the exit status or signal, and the flags that say why a run ended. Several
 * tests that end a child early have the script write the pid of a background process to a file,
 * and poll with processGone() until that process is gone too. openFdCount() and noChildLeft() look
 * for descriptors and children left behind, so nothing else in the test process may hold children
 * meanwhile.
 */
#include "Platform/ProcessRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/StopSignal.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vc::ProcessResult;
using vc::ProcessRunner;
using vc::ProcessSpec;

constexpr size_t kMiB = 1024 * 1024;

int openFdCount() {
  int count = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) count += e->d_name[0] != '.';
    ::closedir(d);
  }
  return count - 1;  // the listing's own descriptor
}

// Gone, or a zombie waiting for a reaper that is not us.
bool processGone(pid_t pid) {
  // Signal 0 sends nothing and just asks whether the pid exists. A failure other than ESRCH, such
  // as EPERM, means that it does.
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::string stat = vctest::readFile("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself hold spaces or brackets, so the search is from the end: in
  // "42 (a) b) Z 1" the state letter is two places after the last bracket. With no bracket the
  // answer is false, and eventually() asks again.
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Generous bound for "does not hang", never a timing assertion.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 10s) {
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// ECHILD means no children at all; waitpid() would return 0 for one still running and the pid for
// a zombie, which it would also reap.
bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

ProcessSpec shellSpec(const std::string& script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", script};
  return spec;
}

class ProcessRunnerTest : public ::testing::Test {
 protected:
  ProcessRunner runner;
  vctest::TempDir tmp;
};

TEST_F(ProcessRunnerTest, CapturesManyMiBOnBothStreamsAtOnce) {
  // Both streams carry 5 MiB, far more than a pipe holds by default. A runner that read one stream
  // to its end first would leave the writer of the other blocked, and the script would never
  // finish.
  const auto r = runner.runShell(
      "head -c 5242880 /dev/zero | tr '\\0' o & head -c 5242880 /dev/zero | tr '\\0' e >&2; wait");
  ASSERT_TRUE(r.ok()) << r.startError << " status " << r.exitStatus;
  ASSERT_EQ(r.out.size(), 5 * kMiB);
  ASSERT_EQ(r.err.size(), 5 * kMiB);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'o'), static_cast<long>(5 * kMiB));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), 'e'), static_cast<long>(5 * kMiB));
}

TEST_F(ProcessRunnerTest, FeedsInputWhileDrainingOutput) {
  std::string big(8 * kMiB, '\0');
  // A pattern with period 23 does not line up with buffer sizes that are powers of two, so a lost
  // or repeated block changes the text.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  struct Case {
    std::vector<std::string> argv;
    std::string input;
    std::string expectOut;
  } cases[] = {
      {{"cat"}, big, big},                        // big in, big out: no deadlock
      {{"head", "-c", "10"}, big, big.substr(0, 10)},  // stops reading early: EPIPE is not fatal
      {{"true"}, big, ""},                        // never reads at all
      {{"cat"}, "", ""},                          // empty input is an immediate end of input
  };
  for (const auto& c : cases) {
    ProcessSpec spec;
    spec.program = c.argv[0];
    spec.args.assign(c.argv.begin() + 1, c.argv.end());
    spec.stdinData = c.input;
    const auto r = runner.run(spec);
    EXPECT_TRUE(r.ok()) << c.argv[0] << ": " << r.startError << " signal " << r.termSignal;
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes on failure.
    EXPECT_TRUE(r.out == c.expectOut) << c.argv[0] << " gave " << r.out.size() << " bytes";
  }
}

// A processor limit that is given is set, and with none left nothing
// starts; none given, none is set. The child looks only once its input
// came, which the runner writes after it set the limit.
TEST_F(ProcessRunnerTest, AGivenProcessorLimitIsAlwaysSet) {
  const struct {
    std::optional<std::chrono::seconds> limit;
    std::string shown;  // by the child; empty: it did not start
  } cases[] = {{std::nullopt, "unlimited\n"}, {std::chrono::seconds(3), "3\n"}, {std::chrono::seconds(0), ""}};
  // Limits are inherited, so the first case also needs the test process itself to run without a
  // processor limit.
  for (const auto& c : cases) {
    ProcessSpec spec = shellSpec("read go; ulimit -t");
    spec.stdinData = "go\n";
    spec.cpuLimit = c.limit;
    const auto r = runner.run(spec);
    EXPECT_EQ(r.out, c.shown) << r.err;
    EXPECT_EQ(r.started, !c.shown.empty()) << r.startError;
  }
}

TEST_F(ProcessRunnerTest, SecretOnStdinNeverReachesCommandLineOrEnvironment) {
  ProcessSpec spec = shellSpec(
      "IFS= read -r pw; printf 'got:%s\\n' \"$pw\"; "
      "tr '\\0' ' ' < /proc/$$/cmdline; echo; tr '\\0' '\\n' < /proc/$$/environ");
  spec.stdinData = "s3cret-Pa55 word\n";
  const auto r = runner.run(spec);
  ASSERT_TRUE(r.ok()) << r.err;
  const std::string firstLine = "got:s3cret-Pa55 word\n";
  ASSERT_EQ(r.out.substr(0, firstLine.size()), firstLine);
  const std::string rest = r.out.substr(firstLine.size());
  // Shows that /proc was really read; on empty output the next check would pass for nothing.
  EXPECT_NE(rest.find("/bin/sh -c"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("s3cret"), std::string::npos) << rest;
}

TEST_F(ProcessRunnerTest, RoutesStreams) {
  using S = ProcessSpec::Stream;
  struct Case {
    bool merge;
    S outMode, errMode;
    std::string out, err;
  } cases[] = {
      {true, S::Capture, S::Capture, "1\n2\n3\n4\n", ""},  // interleaved in write order
      {false, S::Capture, S::Capture, "1\n3\n", "2\n4\n"},
      {false, S::Discard, S::Capture, "", "2\n4\n"},
      {false, S::Capture, S::Discard, "1\n3\n", ""},
      {true, S::Discard, S::Capture, "", ""},
  };
  // When merged, standard error follows standard output and its own mode has no effect: the last
  // case discards both although errMode is Capture.
  for (const auto& c : cases) {
    ProcessSpec spec;
    spec.mergeStderr = c.merge;
    spec.stdoutMode = c.outMode;
    spec.stderrMode = c.errMode;
    const auto r = runner.runShell("echo 1; echo 2 >&2; echo 3; echo 4 >&2", spec);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out, c.out) << "merge " << c.merge;
    EXPECT_EQ(r.err, c.err) << "merge " << c.merge;
  }
}

TEST_F(ProcessRunnerTest, ReportsExitStatusAndSignal) {
  // An exit and a signal exclude each other: exitStatus is -1 after a signal, and termSignal is 0
  // after an exit.
  struct Case {
    std::string script;
    int exitStatus, termSignal;
    bool ok;
  } cases[] = {
      {"exit 0", 0, 0, true},
      {"exit 3", 3, 0, false},
      {"exit 255", 255, 0, false},
      {"kill -TERM $$", -1, SIGTERM, false},
      {"kill -KILL $$", -1, SIGKILL, false},
  };
  for (const auto& c : cases) {
    const auto r = runner.runShell(c.script);
    EXPECT_TRUE(r.started) << c.script;
    EXPECT_FALSE(r.timedOut) << c.script;
    EXPECT_EQ(r.exitStatus, c.exitStatus) << c.script;
    EXPECT_EQ(r.termSignal, c.termSignal) << c.script;
    EXPECT_EQ(r.ok(), c.ok) << c.script;
  }
}

// The limit ends the whole group, whoever ignores SIGTERM; PIDFILE receives
// the pid of a member the wrapper left in the background.
// Long enough that a loaded machine has run each script's setup before it ends.
constexpr auto kScriptLimit = 2s;

TEST_F(ProcessRunnerTest, TimeLimitEndsTheWholeGroup) {
  // termSignal is that of the shell, the direct child. In the second case the shell dies of
  // SIGTERM while its background process ignores it, so the group still needs SIGKILL; in the
  // third the shell ignores SIGTERM too and goes on until killGrace is over.
  struct Case {
    std::string script;
    int termSignal;
  } cases[] = {
      {"sleep 30 & echo $! > PIDFILE; echo partial; sleep 30", SIGTERM},
      {"(trap '' TERM; exec sleep 30) & echo $! > PIDFILE; sleep 30", SIGTERM},
      {"trap '' TERM; sleep 30 & echo $! > PIDFILE; while :; do sleep 0.05; done", SIGKILL},
  };
  for (auto& c : cases) {
    // The same path serves each case, so the old file is removed first; otherwise the pid of the
    // case before could be read.
    const std::string pidFile = tmp / "pid";
    ::unlink(pidFile.c_str());
    std::string script = c.script;
    script.replace(script.find("PIDFILE"), 7, "'" + pidFile + "'");
    ProcessSpec spec = shellSpec(script);
    spec.timeout = kScriptLimit;
    spec.killGrace = 300ms;

    const auto start = Clock::now();
    const auto r = runner.run(spec);
    const auto elapsed = Clock::now() - start;

    EXPECT_TRUE(r.timedOut) << script;
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.termSignal, c.termSignal) << script;
    EXPECT_GE(elapsed, kScriptLimit);
    EXPECT_LT(elapsed, 10s) << script;
    const pid_t grandchild = std::atoi(vctest::readFile(pidFile).c_str());
    ASSERT_GT(grandchild, 0) << script;
    EXPECT_TRUE(eventually([&] { return processGone(grandchild); })) << script;
  }
}

// A child that floods a captured stream is cut at the cap and ended (its
// group too, even when it ignores SIGPIPE and SIGTERM); the run fails.
TEST_F(ProcessRunnerTest, AFloodOfOutputIsCutAtTheCapAndEndsTheChild) {
  // 33554433 is 32 MiB plus one byte, the smallest flood under the default cap; the 33554432 bytes
  // at the end of the test just fit.
  struct Case {
    const char* script;
    bool merged;
    size_t cap;
  } cases[] = {
      {"yes", false, 1 * kMiB},
      {"yes >&2", false, 1 * kMiB},
      {"yes >&2", true, 1 * kMiB},
      {"trap '' PIPE TERM; while :; do echo flood; done", false, 64 * 1024},
      {"head -c 33554433 /dev/zero", false, ProcessSpec::kDefaultMaxOutput},
  };
  for (const auto& c : cases) {
    ProcessSpec spec = shellSpec(c.script);
    spec.mergeStderr = c.merged;
    spec.maxOutputBytes = c.cap;
    spec.killGrace = 300ms;
    spec.timeout = 20s;  // only so that a regression fails instead of filling the memory
    const auto start = Clock::now();
    const auto r = runner.run(spec);
    EXPECT_LT(Clock::now() - start, 10s) << c.script;
    EXPECT_TRUE(r.outputTooLarge) << c.script;
    EXPECT_FALSE(r.timedOut) << c.script;
    EXPECT_FALSE(r.ok()) << c.script;
    // Which stream is flooded differs by case, and with merging it is out, so the larger one is
    // compared. It must hold exactly the cap, not somewhat less or more.
    EXPECT_EQ(std::max(r.out.size(), r.err.size()), c.cap) << c.script;
    EXPECT_LE(std::min(r.out.size(), r.err.size()), c.cap) << c.script;
  }
  EXPECT_EQ(ProcessSpec().maxOutputBytes, 32 * kMiB);
  // Up to the cap is no flood.
  const auto r = runner.runShell("head -c 33554432 /dev/zero");
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(r.outputTooLarge);
  EXPECT_EQ(r.out.size(), 32 * kMiB);
}

// A stop requested while the child runs ends its whole group at once; one
// requested before the start starts nothing.
TEST_F(ProcessRunnerTest, AStopEndsTheChildOrKeepsItFromStarting) {
  auto stop = std::make_shared<vc::StopSignal>();
  const std::string pidFile = tmp / "pid";
  ProcessSpec spec = shellSpec("sleep 30 & echo $! > '" + pidFile + "'; sleep 30");
  spec.stop = stop;
  std::thread stopper([&] {
    // The shell creates the file before echo fills it, so the wait is for content. If none comes,
    // eventually() gives up after 10 seconds and the stop is requested anyway, which keeps the
    // test from hanging.
    eventually([&] { return !vctest::readFile(pidFile).empty(); });
    stop->request();
  });
  const auto start = Clock::now();
  const auto r = runner.run(spec);
  stopper.join();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.termSignal, SIGTERM);
  const pid_t grandchild = std::atoi(vctest::readFile(pidFile).c_str());
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(eventually([&] { return processGone(grandchild); }));

  const std::string marker = tmp / "ran";
  // stop is still requested from the first run. started is false, as for a program that cannot
  // start, and stopped tells the two apart.
  const auto refused = runner.run([&] {
    ProcessSpec s = shellSpec("touch '" + marker + "'");
    s.stop = stop;
    return s;
  }());
  EXPECT_FALSE(refused.started);
  EXPECT_TRUE(refused.stopped);
  EXPECT_FALSE(std::filesystem::exists(marker));

  stop->reset();
  spec = shellSpec("exit 0");
  spec.stop = stop;
  EXPECT_TRUE(runner.run(spec).ok()) << "a withdrawn stop stops nothing";
  EXPECT_TRUE(noChildLeft());
}

TEST_F(ProcessRunnerTest, KeepsOutputThatArrivedBeforeTheLimit) {
  ProcessSpec spec = shellSpec("echo partial; sleep 30");
  spec.timeout = kScriptLimit;
  spec.killGrace = 300ms;
  const auto r = runner.run(spec);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.out, "partial\n");
}

TEST_F(ProcessRunnerTest, BackgroundMemberHoldingThePipeDoesNotHoldTheRunner) {
  ProcessSpec bounded;
  bounded.timeout = 20s;  // only so that a regression fails instead of hanging
  const auto start = Clock::now();
  // The background sleep inherits the output pipe, so end of file would come only after 30
  // seconds. The runner has to return once the shell itself has ended, and it leaves the sleep
  // alive for the test to kill.
  const auto r = runner.runShell("sleep 30 & echo $!", bounded);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_TRUE(r.ok());
  const pid_t background = std::atoi(r.out.c_str());
  // Must stop here on 0, since kill() with pid 0 signals the caller's own group.
  ASSERT_GT(background, 0);
  ::kill(background, SIGKILL);
}

TEST_F(ProcessRunnerTest, ProgramThatCannotStartIsReportedNotFatal) {
  const std::string plainFile = tmp / "not-executable";
  vctest::writeFile(plainFile, "#!/bin/sh\necho hi\n");
  ::chmod(plainFile.c_str(), 0644);
  const std::string noShebang = tmp / "garbage";
  // The literal is split because E would be read as another hex digit after \x7f. Length 16 is the
  // 15 characters and the closing zero byte. The start looks like ELF but no valid header follows,
  // so exec fails on the content, not on the permissions.
  vctest::writeFile(noShebang, std::string("\x7f" "ELF-not-really", 16));
  ::chmod(noShebang.c_str(), 0755);

  struct Case {
    std::string program;
    std::string workingDirectory;
  } cases[] = {
      {"/nonexistent/tool", ""}, {"no-such-tool-for-volcraft", ""}, {plainFile, ""},
      {noShebang, ""},           {tmp.path(), ""},                  {"", ""},
      {"/bin/true", tmp / "no-such-dir"},
  };
  for (const auto& c : cases) {
    ProcessSpec spec;
    spec.program = c.program;
    spec.workingDirectory = c.workingDirectory;
    spec.stdinData = "input";
    const auto r = runner.run(spec);
    EXPECT_FALSE(r.started) << c.program;
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.startError.empty()) << c.program;
    EXPECT_TRUE(noChildLeft()) << c.program;
  }
}

TEST_F(ProcessRunnerTest, ChildStartsWithCleanSignalsGroupAndDescriptors) {
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // A blocked mask and ignored signals survive exec, so the child would inherit them unless the
  // runner resets them.
  pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);
  struct sigaction ignore {}, oldInt {}, oldPipe {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGPIPE, &ignore, &oldPipe);
  const int leaked = ::fcntl(2, F_DUPFD, 100);  // no O_CLOEXEC on purpose

  ProcessSpec signals;
  signals.program = "grep";
  // grep is started directly and reads its own status; a shell in between could change signal
  // settings.
  signals.args = {"-E", "^Sig(Blk|Ign)", "/proc/self/status"};
  const auto sig = runner.run(signals);
  ProcessSpec fds;
  fds.program = "ls";
  fds.args = {"/proc/self/fd"};
  const auto fdList = runner.run(fds);
  // Field 5 of stat is the process group. It equals the pid when the child leads a group of its
  // own, and that lets a signal to the group reach the child's processes without hitting the test.
  const auto group = runner.runShell("echo $$ $(cut -d' ' -f5 /proc/$$/stat)");

  ::close(leaked);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);

  // Masks of signals 1..31; glibc keeps its own real-time signals to itself.
  unsigned long long blocked = ~0ull, ignored = ~0ull;
  ASSERT_EQ(std::sscanf(sig.out.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2) << sig.out;
  EXPECT_EQ(blocked, 0u);
  EXPECT_EQ(ignored & 0x7fffffffu, 0u) << std::hex << ignored;
  EXPECT_EQ(fdList.out.find(std::to_string(leaked)), std::string::npos) << fdList.out;
  // Just the start is compared, because ls holds a further descriptor for the folder it lists.
  EXPECT_EQ(fdList.out.substr(0, 6), "0\n1\n2\n") << fdList.out;
  const auto space = group.out.find(' ');
  ASSERT_NE(space, std::string::npos) << group.out;
  EXPECT_EQ(group.out.substr(0, space) + "\n", group.out.substr(space + 1)) << "pid and group differ";
}

// A tool named "/dev/fd/3" works on the descriptor its caller opened, and
// reads its input from another; nothing else of the caller's arrives.
TEST_F(ProcessRunnerTest, GivenDescriptorsReachTheChildAndNothingElse) {
  vctest::writeFile(tmp.path() + "/device", "device bytes");
  vctest::writeFile(tmp.path() + "/input", "input text");
  const int device = ::open((tmp.path() + "/device").c_str(), O_RDONLY | O_CLOEXEC);
  const int input = ::open((tmp.path() + "/input").c_str(), O_RDONLY | O_CLOEXEC);
  const int leaked = ::fcntl(2, F_DUPFD, 100);  // no O_CLOEXEC on purpose
  ASSERT_GE(device, 0);
  ASSERT_GE(input, 0);
  // ls looks at the shell's descriptors through $$, not at its own, so the expected list is 0 to 3
  // with no number for the listing. The caller's two descriptors are close-on-exec, so they arrive
  // only if the runner passes them on.
  ProcessSpec spec = shellSpec("cat /dev/fd/3; printf '|'; cat; printf '|'; ls /proc/$$/fd | tr '\\n' ' '");
  spec.passedDescriptor = device;
  spec.stdinDescriptor = input;
  const auto r = runner.run(spec);
  ::close(leaked);
  ::close(device);
  ::close(input);
  EXPECT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.out, "device bytes|input text|0 1 2 3 ");
}

TEST_F(ProcessRunnerTest, EnvironmentOverridesAndWorkingDirectory) {
  ::setenv("VC_RUNNER_INHERITED", "inherited", 1);
  ::setenv("VC_RUNNER_OVERRIDDEN", "inherited", 1);
  const std::string tool = tmp / "vc-probe-tool";
  vctest::writeFile(tool, "#!/bin/sh\necho \"$VC_RUNNER_INHERITED $VC_RUNNER_OVERRIDDEN $VC_RUNNER_NEW\"\n"
                          "env | grep -c '^VC_RUNNER_OVERRIDDEN='\npwd\n");
  ::chmod(tool.c_str(), 0755);

  ProcessSpec spec;
  spec.program = "vc-probe-tool";  // found through the child's PATH
  // VC_RUNNER_OVERRIDDEN stands here twice and once in the inherited environment. The last entry
  // wins, and the tool's grep count of 1 shows that the others were removed, not just shadowed.
  spec.extraEnv = {"VC_RUNNER_OVERRIDDEN=first", "PATH=" + tmp.path() + ":/usr/bin:/bin",
                   "VC_RUNNER_OVERRIDDEN=override", "VC_RUNNER_NEW=new"};
  spec.workingDirectory = tmp.path();
  const auto r = runner.run(spec);
  ::unsetenv("VC_RUNNER_INHERITED");
  ::unsetenv("VC_RUNNER_OVERRIDDEN");

  ASSERT_TRUE(r.ok()) << r.startError << r.err;
  char real[PATH_MAX];
  ASSERT_NE(::realpath(tmp.path().c_str(), real), nullptr);
  EXPECT_EQ(r.out, "inherited override new\n1\n" + std::string(real) + "\n");
}

TEST_F(ProcessRunnerTest, ManyThreadsRunChildrenAtOnceWithoutLeaks) {
  const int before = openFdCount();
  constexpr int kThreads = 8, kRuns = 20;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRuns; ++i) {
        const std::string word = "t" + std::to_string(t) + "-" + std::to_string(i);
        ProcessSpec spec;
        spec.program = "cat";
        spec.stdinData = word;
        // Odd rounds replace the whole spec, dropping the input, and write the word to both
        // streams; even rounds send it through cat. The word names thread and round, so output
        // mixed up between runs shows.
        if (i % 2) spec = shellSpec("echo " + word + " >&2; printf %s " + word);
        const auto r = runner.run(spec);
        const bool right = r.ok() && r.out == word && (i % 2 == 0 || r.err == word + "\n");
        wrong += !right;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(openFdCount(), before);
  EXPECT_TRUE(noChildLeft());
}

TEST_F(ProcessRunnerTest, EveryPathClosesItsDescriptors) {
  const int before = openFdCount();
  ProcessSpec limited = shellSpec("sleep 30");
  limited.timeout = 50ms;
  limited.killGrace = 50ms;
  ProcessSpec fed = shellSpec("cat >/dev/null");
  fed.stdinData = std::string(kMiB, 'x');
  ProcessSpec merged = shellSpec("echo a; echo b >&2");
  merged.mergeStderr = true;
  ProcessSpec missing;
  missing.program = "/nonexistent/tool";
  ProcessSpec badDir = shellSpec("true");
  badDir.workingDirectory = tmp / "missing";
  // The results do not matter here. The list covers a timeout, fed input, merged streams, a
  // missing program, a missing folder and a plain failure.
  for (const auto& spec : {limited, fed, merged, missing, badDir, shellSpec("exit 1")}) runner.run(spec);
  EXPECT_EQ(openFdCount(), before);
}

// The alarm reaches whichever thread is free to take it, pool workers too.
std::atomic<int> alarms{0};
// A signal handler may use an atomic only if it is lock-free; a lock could be held by the very
// code it interrupts.
static_assert(std::atomic<int>::is_always_lock_free);
void countAlarm(int) {
  // The handler can run between a failed call and the code that reads errno.
  const int saved = errno;
  alarms.fetch_add(1, std::memory_order_relaxed);
  errno = saved;
}

TEST_F(ProcessRunnerTest, SignalsInterruptingTheRunnerLoseNothing) {
  struct sigaction onAlarm {}, old {};
  onAlarm.sa_handler = countAlarm;  // no SA_RESTART: every blocking call sees EINTR
  sigaction(SIGALRM, &onAlarm, &old);
  // First shot and interval are both 1000 microseconds, so up to about 200 alarms fall into the
  // 0.2 seconds in which the child does not read. The 4 MiB of input do not fit into a default
  // pipe, so the runner is interrupted while it still has input to write.
  itimerval every{{0, 1000}, {0, 1000}}, off{};
  setitimer(ITIMER_REAL, &every, nullptr);

  ProcessSpec spec = shellSpec("sleep 0.2; cat");
  spec.stdinData = std::string(4 * kMiB, 'y');
  const auto r = runner.run(spec);

  // The timer goes off first: a late SIGALRM under the default action would end the test program.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GT(alarms, 0);
  EXPECT_TRUE(r.ok()) << r.startError;
  EXPECT_EQ(r.out.size(), 4 * kMiB);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

TEST_F(ProcessRunnerTest, StreamsStandardOutputWhileTheChildRuns) {
  ProcessSpec spec = shellSpec("echo first; sleep 1; echo second");
  spec.mergeStderr = true;
  std::vector<std::pair<std::string, bool>> pieces;  // text, child still running
  std::atomic<bool> ended{false};
  // The piece is copied, since a string_view does not own its text. pieces has no lock, so the
  // callback must not run any more once run() has returned.
  spec.onOutput = [&](std::string_view piece) { pieces.emplace_back(std::string(piece), !ended.load()); };
  const auto r = runner.run(spec);
  ended = true;
  EXPECT_TRUE(r.ok());
  std::string all;
  for (auto& p : pieces) all += p.first;
  // Where the runner cuts the pieces is left open; joined together they must match both the script
  // and r.out.
  EXPECT_EQ(all, "first\nsecond\n");
  EXPECT_EQ(r.out, all);
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces.front().first, "first\n");  // arrived a second before the end
}

TEST_F(ProcessRunnerTest, CancelEndsTheWholeGroupFromAnotherThread) {
  // A cancel follows the same course as a time limit, SIGTERM and then SIGKILL after killGrace,
  // but sets cancelled and not timedOut.
  struct Case {
    std::string script;
    int termSignal;
  } cases[] = {
      {"sleep 30 & echo $! > PIDFILE; sleep 30", SIGTERM},
      {"trap '' TERM; sleep 30 & echo $! > PIDFILE; while :; do sleep 0.05; done", SIGKILL},
  };
  for (auto& c : cases) {
    const std::string pidFile = tmp / "pid";
    ::unlink(pidFile.c_str());
    std::string script = c.script;
    script.replace(script.find("PIDFILE"), 7, "'" + pidFile + "'");
    ProcessSpec spec = shellSpec(script);
    spec.killGrace = 300ms;
    spec.timeout = 60s;  // only so that a regression fails instead of hanging
    std::atomic<bool> cancel{false};
    // The spec holds a plain pointer, so cancel has to outlive run().
    spec.cancel = &cancel;
    std::thread canceller([&] {
      // Waiting for the pid makes sure that the trap is set and the background process exists
      // before the cancel.
      eventually([&] { return !vctest::readFile(pidFile).empty(); });
      cancel = true;
    });
    const auto start = Clock::now();
    const auto r = runner.run(spec);
    const auto elapsed = Clock::now() - start;
    canceller.join();
    EXPECT_TRUE(r.cancelled) << script;
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.termSignal, c.termSignal) << script;
    EXPECT_LT(elapsed, 10s) << script;
    const pid_t grandchild = std::atoi(vctest::readFile(pidFile).c_str());
    ASSERT_GT(grandchild, 0) << script;
    EXPECT_TRUE(eventually([&] { return processGone(grandchild); })) << script;
  }
}

}  // namespace
