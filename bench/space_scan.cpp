// Space scan benchmark: our scan task against `gdu -n -p` and `du -s` on one
// generated tree with a warm cache, each a child process, run several times.
// Reports median and best wall time, peak resident memory (from wait4) and
// the ratios ours/gdu and ours/du.
//
//   bench_space_scan [--dir D] [--runs N] [--fanout F] [--depth D] [--files N] [--keep]
//   bench_space_scan --scan-only ROOT   (one scan, as the runs use it)
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"

#include <fcntl.h>
#include <sys/stat.h>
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

#include "BenchFiles.h"
#include "BenchRuns.h"

namespace {

using bench::runChild;
using bench::selfPath;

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

struct Tool : bench::Series {
  Tool(const char* n, std::vector<std::string> a) : name(n), argv(std::move(a)) {}
  const char* name;
  std::vector<std::string> argv;
};

// The tools' complaints (an unreadable folder) stay visible.
bench::ChildRun run(const Tool& t) { return runChild(t.argv, nullptr, true); }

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
      {"ours", {selfPath(), "--scan-only", root}},
      {"gdu -n -p", {"gdu", "-n", "-p", root}},
      {"du -s", {"du", "-s", root}},
  };
  for (Tool& t : tools) run(t);  // warm the cache and the programs
  for (int r = 0; r < o.runs; ++r) {
    for (std::size_t k = 0; k < tools.size(); ++k) {
      Tool& t = tools[(k + static_cast<std::size_t>(r)) % tools.size()];  // rotate the order
      t.runs.push_back(run(t));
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
