// What ProcessRunner costs over the bare minimum: running /bin/true through
// it against a plain posix_spawn + poll + waitpid loop that captures the same
// two output pipes. Prints the median time per run of each and their ratio.
//
//   bench_process_runner [runs per round, default 2000] [rounds, default 5]
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "/bin/true";

// Reads both pipes as data arrives, until each has reached its end. Emptying one before the other
// could leave the child blocked on a full pipe.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN, because a closed pipe may report only POLLHUP
      // and the read is what finds its end.
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop. The
        // descriptor itself is closed by bareRun.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

bool bareRun() {
  int out[2], err[2];
  // Close-on-exec leaves the child only the copies that dup2 makes at 1 and 2.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  char* argv[] = {const_cast<char*>(kProgram), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, kProgram, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  std::string o, e;
  int status = -1;
  if (rc == 0) {
    // The end of file that drain waits for can come only because the parent closed its write ends
    // above. Waiting for the child comes second, so it can't hang on output nobody reads.
    drain(out[0], err[0], o, e);
    ::waitpid(pid, &status, 0);
  }
  ::close(out[0]);
  ::close(err[0]);
  return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The spec is built on every call, so its cost counts towards the runner's time.
bool runnerRun(vc::ProcessRunner& runner) {
  vc::ProcessSpec spec;
  spec.program = kProgram;
  return runner.run(spec).ok();
}

template <class F>
double microsOf(F once) {
  const auto start = Clock::now();
  if (!once()) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Sorts its own copy and takes the upper middle for an even count: of 2000 values, index 1000. The
// vector must not be empty, which the minimum of one run and one round ensures.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  // One runner serves every run, so its construction stays out of the timings.
  vc::ProcessRunner runner;
  auto bare = [] { return bareRun(); };
  auto ours = [&runner] { return runnerRun(runner); };
  // Fifty warm-up pairs whose times are thrown away, so first-run costs stay out of round 1.
  for (int i = 0; i < 50; ++i) microsOf(bare), microsOf(ours);

  std::vector<double> bareMedians, ourMedians;
  for (int r = 0; r < rounds; ++r) {
    // One of each in turn, so the load of the machine falls on both alike.
    std::vector<double> b, o;
    for (int i = 0; i < runs; ++i) {
      // Swapping the order on every pass keeps either side from always running second.
      if (i % 2) {
        b.push_back(microsOf(bare));
        o.push_back(microsOf(ours));
      } else {
        o.push_back(microsOf(ours));
        b.push_back(microsOf(bare));
      }
    }
    bareMedians.push_back(median(b));
    ourMedians.push_back(median(o));
    std::printf("round %d: bare %.1f us/run, ProcessRunner %.1f us/run, ratio %.3f\n", r + 1,
                bareMedians.back(), ourMedians.back(), ourMedians.back() / bareMedians.back());
  }
  // The final ratio divides the medians of the round medians, so one disturbed round has little
  // pull. Bare 400 us and ours 440 us would give 1.100.
  const double b = median(bareMedians), o = median(ourMedians);
  std::printf("%s, median of %d rounds x %d runs: bare %.1f us, ProcessRunner %.1f us, ratio %.3f\n",
              kProgram, rounds, runs, b, o, o / b);
  return 0;
}
