// Space scan benchmark: our scan task against `gdu -n -p` and `du -s` on one
// generated tree with a warm cache, each a child process, run several times.
// Reports median and best wall time, peak resident memory (from wait4) and
// the ratios ours/gdu and ours/du.
//
//   bench_space_scan [--dir D] [--runs N] [--fanout F] [--depth D] [--files N] [--keep]
//   bench_space_scan --scan-only ROOT   (one scan, as the runs use it)
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Seconds = std::chrono::duration<double>;

struct Options {
  std::string dir;
  int runs = 5;
  int fanout = 7;
  int depth = 5;
  int files = 20;
  bool keep = false;
};

// One scan through the manager, as a space-analysis window starts it.
int scanOnly(const std::string& root) {
  SpaceAnalysisManager manager;
  std::mutex m;
  std::condition_variable cv;
  int64_t final = 0;
  const uint64_t id = manager.createScanTask();
  manager.addTaskParameter(id, root, nullptr);
  manager.setTaskCallback(id, [&](TASK_PROGRESSTYPE, uint64_t, int64_t value, uint32_t, const char*) {
    if (value != 100 && value >= 0) return;
    std::lock_guard lock(m);
    final = value;
    cv.notify_all();
  });
  manager.startScanById(id);
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return final != 0; });
  }
  std::optional<UiItem> top = manager.getDirInfoById(id, 0, 0, 0);
  std::printf("%lld %llu\n", static_cast<long long>(final),
              static_cast<unsigned long long>(top ? top->size : 0));
  std::fflush(stdout);
  std::_Exit(final == 100 ? 0 : 1);  // the tree would live on in the window
}

uint64_t makeTree(const std::string& dir, const Options& o, int level, uint64_t& entries) {
  ::mkdir(dir.c_str(), 0755);
  static const std::string bytes(9000, 'x');
  for (int i = 0; i < o.files; ++i) {
    const std::string path = dir + "/f" + std::to_string(i);
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    const std::size_t n = (static_cast<std::size_t>(i) * 997 + static_cast<std::size_t>(level) * 31) % 9000 + 1;
    if (::write(fd, bytes.data(), n) != static_cast<ssize_t>(n)) std::perror("write");
    ::close(fd);
    ++entries;
  }
  if (level == o.depth) return entries;
  for (int j = 0; j < o.fanout; ++j) {
    ++entries;
    makeTree(dir + "/d" + std::to_string(j), o, level + 1, entries);
  }
  return entries;
}

struct Run {
  double wall = 0;
  long maxRssKb = 0;
  int status = -1;
};

Run runChild(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    struct rusage usage {};
    ::wait4(pid, &run.status, 0, &usage);
    run.maxRssKb = usage.ru_maxrss;
  }
  run.wall = Seconds(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

struct Tool {
  const char* name;
  std::vector<std::string> argv;
  std::vector<Run> runs;
  double median() const {
    std::vector<double> w;
    for (const Run& r : runs) w.push_back(r.wall);
    std::sort(w.begin(), w.end());
    return w.empty() ? 0 : w[w.size() / 2];
  }
  double best() const {
    double b = 1e9;
    for (const Run& r : runs) b = std::min(b, r.wall);
    return b;
  }
  long peakKb() const {
    long p = 0;
    for (const Run& r : runs) p = std::max(p, r.maxRssKb);
    return p;
  }
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--dir") o.dir = value();
    else if (a == "--runs") o.runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--fanout") o.fanout = std::atoi(value().c_str());
    else if (a == "--depth") o.depth = std::atoi(value().c_str());
    else if (a == "--files") o.files = std::atoi(value().c_str());
    else if (a == "--keep") o.keep = true;
  }
  return o;
}

std::string selfPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--scan-only") == 0) return scanOnly(argv[2]);
  Options o = parse(argc, argv);
  bool made = false;
  if (o.dir.empty()) {
    std::string base = std::filesystem::temp_directory_path().string() + "/space_scan-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
    o.dir = base;
  }
  const std::string root = o.dir + "/tree";
  if (!std::filesystem::exists(root)) {
    made = true;
    uint64_t entries = 0;
    const auto start = std::chrono::steady_clock::now();
    makeTree(root, o, 0, entries);
    std::printf("tree %s: %llu entries (fanout %d, depth %d, %d files per folder), made in %.1f s\n",
                root.c_str(), static_cast<unsigned long long>(entries), o.fanout, o.depth, o.files,
                Seconds(std::chrono::steady_clock::now() - start).count());
  }
  std::vector<Tool> tools = {
      {"ours", {selfPath(), "--scan-only", root}, {}},
      {"gdu -n -p", {"gdu", "-n", "-p", root}, {}},
      {"du -s", {"du", "-s", root}, {}},
  };
  for (Tool& t : tools) runChild(t.argv);  // warm the cache and the programs
  for (int r = 0; r < o.runs; ++r) {
    for (std::size_t k = 0; k < tools.size(); ++k) {
      Tool& t = tools[(k + static_cast<std::size_t>(r)) % tools.size()];  // rotate the order
      t.runs.push_back(runChild(t.argv));
      if (t.runs.back().status != 0) std::fprintf(stderr, "%s failed (status %d)\n", t.name, t.runs.back().status);
    }
  }
  std::printf("%u cores, %d runs each\n", std::thread::hardware_concurrency(), o.runs);
  std::printf("%-10s %10s %10s %12s\n", "tool", "median s", "best s", "peak RSS MiB");
  for (const Tool& t : tools) {
    std::printf("%-10s %10.3f %10.3f %12.1f\n", t.name, t.median(), t.best(), t.peakKb() / 1024.0);
  }
  const Tool& ours = tools[0];
  for (std::size_t k = 1; k < tools.size(); ++k) {
    std::printf("ours / %-9s time %.2fx (median), %.2fx (best); memory %.2fx\n", tools[k].name,
                ours.median() / tools[k].median(), ours.best() / tools[k].best(),
                static_cast<double>(ours.peakKb()) / static_cast<double>(tools[k].peakKb()));
  }
  if (made && !o.keep) std::filesystem::remove_all(o.dir);
  return 0;
}
