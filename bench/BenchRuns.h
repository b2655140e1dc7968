// Timed child processes for the benchmarks that compare us with other
// programs: each method runs as a child, its wall time, processor time and
// peak memory taken from wait4, and the runs of one method summed up.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
  long maxRssKb = 0;
  int status = -1;
};

inline double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs `argv` (found on PATH) to its end. Its standard output goes to `out`
// when given, else nowhere; its standard error nowhere unless `showErrors`.
inline ChildRun runChild(std::vector<std::string> argv, std::string* out = nullptr, bool showErrors = false) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (out && ::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!showErrors) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    if (out) {
      ::close(pipeFds[1]);
      pipeFds[1] = -1;
      char buf[4096];
      for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out->append(buf, static_cast<size_t>(n));
    }
    struct rusage usage {};
    ::wait4(pid, &run.status, 0, &usage);
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.maxRssKb = usage.ru_maxrss;
  }
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int fd : pipeFds)
    if (fd >= 0) ::close(fd);
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// A step that makes a fixture: says which one failed.
inline bool must(std::vector<std::string> argv) {
  const std::string what = argv.front();
  const ChildRun r = runChild(std::move(argv));
  if (r.status != 0) std::fprintf(stderr, "setup step %s failed (status %d)\n", what.c_str(), r.status);
  return r.status == 0;
}

// The runs of one method.
struct Series {
  std::vector<ChildRun> runs;
  double median(double ChildRun::*field = &ChildRun::wall) const {
    std::vector<double> v;
    for (const ChildRun& r : runs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double best() const {
    double b = runs.empty() ? 0 : runs.front().wall;
    for (const ChildRun& r : runs) b = std::min(b, r.wall);
    return b;
  }
  long peakKb() const {
    long p = 0;
    for (const ChildRun& r : runs) p = std::max(p, r.maxRssKb);
    return p;
  }
};

// The options of the copy benchmarks: [--dir D] [--runs N] [--keep]
// [--beside BENCH]...
struct RunOptions {
  std::string dir;
  int runs = 5;
  bool keep = false;
  bool help = false;  // --help or -h alone
  // Other builds' copies of the same benchmark, whose engines run beside
  // this build's in the same rounds.
  std::vector<std::string> beside;
};

// Nullopt for anything else than the options above (an unknown word, a
// missing value, a count that is not a whole number of at least 1).
inline std::optional<RunOptions> parseRunOptions(int argc, char** argv) {
  RunOptions o;
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    o.help = true;
    return o;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool valued = a == "--dir" || a == "--runs" || a == "--beside";
    if (valued && i + 1 >= argc) return std::nullopt;
    if (a == "--dir") {
      o.dir = argv[++i];
      if (o.dir.empty()) return std::nullopt;
    } else if (a == "--runs") {
      const std::string n = argv[++i];
      if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
      o.runs = std::atoi(n.c_str());
      if (o.runs < 1) return std::nullopt;
    } else if (a == "--beside") {
      o.beside.emplace_back(argv[++i]);
      if (::access(o.beside.back().c_str(), X_OK) != 0) return std::nullopt;
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

// Prints `usage` for --help (status 0) or a refused command line (status 2);
// nullopt when the run goes on with the options.
inline std::optional<int> answerUsage(const std::optional<RunOptions>& o, const char* usage) {
  if (o && !o->help) return std::nullopt;
  std::fputs(usage, o ? stdout : stderr);
  return o ? 0 : 2;
}

}  // namespace bench
