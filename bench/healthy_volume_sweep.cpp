// Healthy-volume sweep: volumes made from seeds by the real tools (NTFS by
// mkntfs and ntfs-3g, exFAT by mkfs.exfat and exfat-fuse; every cluster
// size, files of every size and name, folders of many entries, chopped free
// space, holes, compression, streams, hard links, hiberfil.sys), each
// checked by its own tools and read back, then judged by the map check,
// copied by its used clusters and wiped in its free space. A volume the
// tools call clean must be trusted and keep every file and stream.
//
//   bench_healthy_volume_sweep [--seed FIRST] [--count N] [--jobs J] [--work DIR] [--keep]
//
// Runs seeds FIRST .. FIRST+N-1 (default 1 and 20), J at a time (default:
// half the processors), each in a child process of its own so that a crash
// or a hang of one is a finding, not the end of the sweep. Prints each
// volume's report as it ends, then a summary: volumes run, by file system
// and cluster size; those the tools themselves refused, by tool; and every
// disagreement, grouped by its first cause, with its seeds. One seed
// (--seed S --count 1) reproduces a volume; --keep leaves its images in DIR
// (by default a new folder in TMPDIR, removed at the end). Each child is
// this program with "--one SEED --work DIR/SEED".
// Exits 0 when nothing disagreed, 1 when something did, 2 on a bad command
// line. Needs root (loop devices, FUSE).
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BenchFiles.h"
#include "Platform/ProcessRunner.h"
#include "helpers/HealthyVolumeSweep.h"
#include "helpers/SweepTools.h"

namespace {

const char kUsage[] =
    "usage: bench_healthy_volume_sweep [--seed FIRST] [--count N] [--jobs J] [--work DIR] [--keep]\n";

struct Options {
  uint64_t first = 1;
  uint64_t count = 20;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency() / 2);
  std::string work;
  bool keep = false;
  uint64_t one = 0;  // the child's seed
  bool child = false;
};

bool wholeNumber(const char* text, uint64_t& value) {
  const std::string s = text;
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoull(s);
  return true;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool valued = a == "--seed" || a == "--count" || a == "--jobs" || a == "--work" || a == "--one";
    if (valued && i + 1 >= argc) return false;
    uint64_t n = 0;
    if (a == "--seed" || a == "--one") {
      if (!wholeNumber(argv[++i], n)) return false;
      (a == "--seed" ? o.first : o.one) = n;
      o.child = o.child || a == "--one";
    } else if (a == "--count") {
      if (!wholeNumber(argv[++i], o.count) || o.count == 0) return false;
    } else if (a == "--jobs") {
      if (!wholeNumber(argv[++i], n) || n == 0 || n > 256) return false;
      o.jobs = static_cast<unsigned>(n);
    } else if (a == "--work") {
      o.work = argv[++i];
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      return false;
    }
  }
  return !o.child || !o.work.empty();
}

// One child's end, as its report's lines say.
struct Ended {
  uint64_t seed = 0;
  vcsweep::HealthyVolumeShape shape;
  std::string result;                     // "agrees", "skipped by ...", ...
  std::vector<std::string> disagreements;
};

Ended runChild(const Options& o, uint64_t seed, std::mutex& printing) {
  const std::string work = o.work + "/" + std::to_string(seed);
  std::filesystem::create_directories(work);
  vc::ProcessSpec spec;
  spec.program = bench::selfPath();
  spec.args = {"--one", std::to_string(seed), "--work", work};
  spec.timeout = std::chrono::minutes(20);
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  vcsweep::releaseBelow(work);  // whatever a child ended from outside left mounted
  Ended e{seed, vcsweep::HealthyVolumeShape::Draw(seed), {}, {}};
  std::string report = r.out;
  const size_t at = report.rfind("  result: ");
  if (r.ok() && at != std::string::npos) {
    e.result = report.substr(at + 10, report.find('\n', at) - at - 10);
    e.result = e.result.substr(0, e.result.rfind(" ("));
  } else {
    e.result = "disagrees: the run ended " +
               (r.timedOut ? std::string("at its time limit")
                           : r.termSignal ? "by signal " + std::to_string(r.termSignal)
                                          : "with status " + std::to_string(r.exitStatus));
    report += "seed " + std::to_string(seed) + ": " + e.shape.geometry() + "\n  result: " + e.result + "\n" +
              r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    e.disagreements.push_back(e.result.substr(11));
  }
  static const std::regex line("  DISAGREES: ([^\n]*)");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator(); ++it)
    e.disagreements.push_back((*it)[1].str());
  if (!o.keep) std::filesystem::remove_all(work);
  std::lock_guard<std::mutex> lock(printing);
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  return e;
}

// A cause without its numbers and, for a file that differs, its name.
std::string causeOf(const std::string& disagreement) {
  std::string cause = std::regex_replace(disagreement, std::regex("[0-9]+"), "N");
  for (const char* prefix : {"after the wipe: ", "the copy: "}) {
    const std::string p = prefix;
    if (cause.rfind(p, 0) == 0 && cause.find(": clean") == std::string::npos &&
        cause.find("REJECTS") == std::string::npos)
      cause = p + (cause.find("missing") != std::string::npos ? "a file or stream missing" : "a file differs");
  }
  return cause;
}

std::string seedList(const std::vector<uint64_t>& seeds) {
  std::string s;
  for (size_t i = 0; i < seeds.size() && i < 25; ++i) s += (i ? ", " : "") + std::to_string(seeds[i]);
  if (seeds.size() > 25) s += ", ...";
  return s;
}

void summarize(const std::vector<Ended>& ended) {
  std::map<std::string, std::pair<int, int>> byGeometry;  // run, disagreeing
  std::map<std::string, std::vector<uint64_t>> skipped, causes, cannot;
  int run = 0, disagreeing = 0;
  for (const Ended& e : ended) {
    if (e.result.rfind("skipped by ", 0) == 0) {
      skipped[e.result.substr(11, e.result.find(':') - 11)].push_back(e.seed);
      continue;
    }
    if (e.result.rfind("cannot run", 0) == 0) {
      cannot[e.result].push_back(e.seed);
      continue;
    }
    ++run;
    auto& g = byGeometry[std::string(vcsweep::fsName(e.shape.fs)) + " " + vcsweep::sizeName(e.shape.cluster)];
    ++g.first;
    if (!e.disagreements.empty()) {
      ++disagreeing, ++g.second;
      causes[causeOf(e.disagreements.front())].push_back(e.seed);
    }
  }
  size_t skips = 0;
  for (const auto& [tool, seeds] : skipped) skips += seeds.size();
  std::printf("\nsummary: run %d, skipped %zu, disagreements %d\n", run, skips, disagreeing);
  std::printf("by file system and cluster size (run, disagreeing):\n");
  for (const auto& [name, g] : byGeometry) std::printf("  %-16s %4d %4d\n", name.c_str(), g.first, g.second);
  for (const auto& [tool, seeds] : skipped)
    std::printf("skipped by %s: %zu (seeds %s)\n", tool.c_str(), seeds.size(), seedList(seeds).c_str());
  for (const auto& [why, seeds] : cannot)
    std::printf("%s: %zu (seeds %s)\n", why.c_str(), seeds.size(), seedList(seeds).c_str());
  for (const auto& [cause, seeds] : causes)
    std::printf("disagreement (%zu): %s\n  seeds %s\n", seeds.size(), cause.c_str(), seedList(seeds).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options o;
  if (!parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (o.child) {
    std::fputs(vcsweep::sweepOne(o.one, o.work).report().c_str(), stdout);
    return 0;
  }
  const bool madeWork = o.work.empty();
  if (madeWork) {
    std::string base = std::filesystem::temp_directory_path().string() + "/healthy-sweep.XXXXXX";
    if (!::mkdtemp(base.data())) {
      std::fprintf(stderr, "cannot make a work folder\n");
      return 1;
    }
    o.work = base;
  }
  std::vector<Ended> ended(o.count);
  std::atomic<uint64_t> next{0};
  std::mutex printing;
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < std::min<uint64_t>(o.jobs, o.count); ++j)
    workers.emplace_back([&] {
      for (uint64_t i; (i = next++) < o.count;) ended[i] = runChild(o, o.first + i, printing);
    });
  for (std::thread& w : workers) w.join();
  summarize(ended);
  if (madeWork && !o.keep) std::filesystem::remove_all(o.work);
  for (const Ended& e : ended)
    if (!e.disagreements.empty()) return 1;
  return 0;
}
