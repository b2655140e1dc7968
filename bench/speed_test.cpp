// Speed-test benchmark: the sequential-write figure the speed test reports
// (step 3 of a whole run through DiskPerfCore) against the benchmark tool run
// alone with the same job on the same test file in the same run, right
// before and right after step 3. Reports each round's figures and the ratio
// to the geometric mean of the two runs alone, and the medians; the target
// is a ratio within 5 %.
//
//   bench_speed_test [--dir D] [--size 256MB] [--bs 4KB] [--runtime S] [--rounds N]
//
// D must lie on a file system that takes direct I/O (not tmpfs); default
// $TMPDIR or /tmp.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"
#include "FuncLayer/LibDiskPerf/FioOutputSplitter.h"
#include "FuncLayer/LibDiskPerf/FioStatusReader.h"
#include "Platform/ProcessRunner.h"

namespace {

struct Options {
  std::string dir;
  std::string size = "256MB";
  std::string bs = "4KB";
  int runtime = 5;
  int rounds = 5;
};

class Waiter {
 public:
  void set() {
    std::lock_guard lock(m_);
    done_ = true;
    cv_.notify_all();
  }
  bool wait(std::chrono::seconds limit) {
    std::unique_lock lock(m_);
    const bool ok = cv_.wait_for(lock, limit, [&] { return done_; });
    done_ = false;
    return ok;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
};

DiskPerfTaskParam paramFor(const Options& o) {
  DiskPerfTaskParam p;
  p.diskPerfEntry = DiskPerfEntry{};
  p.diskPerfEntry->moutPointPath = o.dir;
  p.strTestDataLen = o.size;
  p.strTestDataBlockLen = o.bs;
  return p;
}

// The same job run alone on the speed test's own test file.
double toolAloneWrite(DiskPerfCore& core, const DiskPerfTaskParam& p) {
  vc::ProcessSpec spec;
  spec.program = core.toolFullPath();
  spec.args = *core.makeTaskCmd(3, p);
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  FioOutputSplitter splitter;
  const auto documents = splitter.feed(r.out);
  if (!r.ok() || documents.empty()) return -1;
  auto figures = FioStatusReader::read(documents.back(), true);
  return figures ? figures->speed : -1;
}

struct Pair {
  double engine = -1, before = -1, after = -1;
  // Against both runs of the tool alone, so that drift and the order of
  // writes weigh on both sides alike.
  double alone() const { return before > 0 && after > 0 ? std::sqrt(before * after) : -1; }
};

// One whole speed test. The tool runs alone right before its step 3 (from
// the end-of-step-2 progress call, which holds the next step back) and right
// after it (from the end-of-step-3 call), so the three figures are taken a
// few seconds apart on the same test file.
Pair measure(const Options& o) {
  DiskPerfCore core;
  core.setTaskElapseTime(o.runtime);
  Waiter prepared, ended;
  bool ok = false;
  Pair pair;
  const DiskPerfTaskParam p = paramFor(o);
  core.initEnvironment(
      [&](bool ready) {
        ok = ready;
        prepared.set();
      },
      [&](int32_t step, double percent) {
        if (step == 2 && percent == 50.0) pair.before = toolAloneWrite(core, p);
        if (step == 3 && percent == 75.0) pair.after = toolAloneWrite(core, p);
      },
      nullptr, [&](const DiskPerfResult&) { ended.set(); });
  if (!core.startPrepareTask(p) || !prepared.wait(std::chrono::seconds(600)) || !ok) return pair;
  if (!core.startDiskPerfDetect(p) || !ended.wait(std::chrono::seconds(60 * o.runtime + 300))) return pair;
  if (auto step3 = core.stepResult(3)) pair.engine = step3->dSpeed;
  return pair;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

constexpr const char* kUsage =
    "usage: bench_speed_test [--dir FOLDER] [--size 256MB] [--bs 4KB] [--runtime SECONDS] [--rounds N]\n"
    "Runs the speed test's sequential write and the benchmark tool alone in FOLDER (default $TMPDIR or /tmp)\n"
    "and prints each round's speeds and their ratio.\n";

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  const char* tmp = std::getenv("TMPDIR");
  o.dir = tmp && *tmp ? tmp : "/tmp";
  for (int i = 1; i < argc; i += 2) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[i + 1];
    if (a == "--dir") o.dir = value;
    else if (a == "--size") o.size = value;
    else if (a == "--bs") o.bs = value;
    else if (a == "--runtime") o.runtime = std::atoi(value);
    else if (a == "--rounds") o.rounds = std::atoi(value);
    else return std::nullopt;
  }
  if (o.runtime < 1 || o.rounds < 1) return std::nullopt;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Options o = *parsed;
  o.dir += "/bench_speed_test." + std::to_string(::getpid());
  if (::mkdir(o.dir.c_str(), 0700) != 0) {
    std::perror(o.dir.c_str());
    return 1;
  }
  std::printf("sequential write, %s test file, %s blocks, %d s per run, %d rounds, in %s\n", o.size.c_str(),
              o.bs.c_str(), o.runtime, o.rounds, o.dir.c_str());
  std::printf("round  speed test MB/s  alone before  alone after  ratio\n");
  std::vector<double> engine, alone, ratios;
  for (int round = 0; round < o.rounds; ++round) {
    const Pair pair = measure(o);
    const double e = pair.engine, a = pair.alone();
    if (e <= 0 || a <= 0) {
      std::printf("%5d  a run failed (%.2f, %.2f, %.2f)\n", round + 1, e, pair.before, pair.after);
      continue;
    }
    engine.push_back(e);
    alone.push_back(a);
    ratios.push_back(e / a);
    std::printf("%5d  %15.2f  %12.2f  %11.2f  %.3f\n", round + 1, e, pair.before, pair.after, e / a);
    std::fflush(stdout);
  }
  ::rmdir(o.dir.c_str());
  std::printf("median %14.2f  %25.2f  %.3f (median of the ratios to the geometric mean of the two runs alone;\n"
              "                                                ratio of the medians %.3f)\n",
              median(engine), median(alone), median(ratios), median(alone) > 0 ? median(engine) / median(alone) : 0.0);
  return ratios.empty() ? 1 : 0;
}
