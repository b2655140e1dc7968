// Disk copy benchmark: the copy engine against `dd bs=4M conv=fsync` (a
// whole copy) and `partclone.ntfs -b` followed by `sync TARGET` (used blocks
// only) on one 1 GiB disk image holding a half-full NTFS partition: the
// tools' times run until their bytes are on the device, as an engine's does
// once it flushes (coreutils' sync of a file is an fsync of that file alone,
// as dd's conv=fsync is). Each copy is a child process writing a fresh
// sparse target, after the page cache's dirty data was written back; each
// round runs the methods in a new random order (a copy after another's fsync
// runs slower on a busy disk), with the source in the cache. Another build's bench_copy_disk named with --beside (say the
// one before a change) runs its engine as its own methods in the same
// rounds, so two builds compare on equal terms.
// Reports median and best wall time and median processor time (user + system)
// of each, and for each build the ratios sector copy / dd and used-cluster
// copy / partclone: of the medians, of the best runs, and the median of the
// ratios taken within each round. (Peak memory is left out: a spawned
// child inherits the parent's high-water mark until exec, which hides the
// tools' own.)
//
//   bench_copy_disk [--dir D] [--runs N] [--keep] [--beside BENCH]...
//   bench_copy_disk --copy SOURCE TARGET [--sector]   (one copy, as the runs make it)
#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/Task/CTaskProgress.h"

#include "BenchFiles.h"
#include "BenchRuns.h"

namespace {

using bench::ChildRun;
using bench::embed;
using bench::freshTarget;
using bench::kMiB;
using bench::makeSparse;
using bench::medianOf;
using bench::must;
using bench::runChild;
using bench::selfPath;
using bench::writeRandomFile;

using Seconds = std::chrono::duration<double>;

constexpr uint64_t kDiskBytes = 1024 * kMiB;
constexpr uint64_t kPartitionOffset = kMiB;
constexpr int kDataFiles = 5;           // of 100 MiB each: half of the 1023 MiB volume
constexpr uint64_t kDataFileBytes = 100 * kMiB;

// One copy through the engine, as the disk-clone task runs it.
int copyOnly(const std::string& source, const std::string& target, bool sector) {
  CTaskProgress progress(100);
  int32_t last = 0;
  progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t) { last = value; });
  CCopyDiskPendingOperation engine(&progress, nullptr);
  const bool ok = engine.ExecuteTask(source, target, sector);
  std::printf("%d %d\n", ok ? 1 : 0, last);
  return ok && last == 100 ? 0 : 1;
}

struct Method : bench::Series {
  Method(std::string n, std::vector<std::string> a) : name(std::move(n)), argv(std::move(a)) {}
  std::string name;
  std::vector<std::string> argv;
};

// The methods' order: the two tools, then each build's sector copy and
// used-cluster copy, this build's first.
constexpr size_t kDd = 0, kPartclone = 1, kFirstEngine = 2;

// disk.img: an MBR with one NTFS partition from 1 MiB to the end, filled to
// half with incompressible data; volume.img: that partition on its own.
bool makeFixture(const std::string& dir) {
  const std::string volume = dir + "/volume.img", disk = dir + "/disk.img", data = dir + "/data.bin";
  if (!makeSparse(volume, kDiskBytes - kPartitionOffset)) return false;
  if (!must({"mkntfs", "-F", "-Q", "-q", volume})) return false;
  for (int i = 0; i < kDataFiles; ++i) {
    if (!writeRandomFile(data, kDataFileBytes, static_cast<uint32_t>(i))) return false;
    if (!must({"ntfscp", "-q", volume, data, "data" + std::to_string(i) + ".bin"})) return false;
  }
  std::filesystem::remove(data);
  if (!makeSparse(disk, kDiskBytes)) return false;
  if (!must({"sh", "-c", "echo 'start=2048, type=7' | sfdisk -q \"$0\"", disk})) return false;
  return embed(volume, disk, kPartitionOffset);
}

void report(const std::vector<Method>& methods, const std::vector<std::string>& builds, int runs) {
  std::printf("%u cores, %d runs each\n", std::thread::hardware_concurrency(), runs);
  std::printf("%-34s %10s %10s %12s\n", "method", "median s", "best s", "median cpu s");
  for (const Method& m : methods)
    std::printf("%-34s %10.3f %10.3f %12.3f\n", m.name.c_str(), m.median(), m.best(), m.median(&ChildRun::cpu));
  auto ratio = [](const std::string& what, const Method& a, const Method& b) {
    std::vector<double> rounds;
    for (size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i) rounds.push_back(a.runs[i].wall / b.runs[i].wall);
    std::printf("%-46s wall %.2fx (medians), %.2fx (best), %.2fx (median per round); cpu %.2fx (medians)\n",
                what.c_str(), a.median() / b.median(), a.best() / b.best(), medianOf(rounds),
                a.median(&ChildRun::cpu) / b.median(&ChildRun::cpu));
  };
  for (size_t b = 0; b < builds.size(); ++b)
    ratio(builds[b] + ": sector copy / dd conv=fsync", methods[kFirstEngine + 2 * b], methods[kDd]);
  for (size_t b = 0; b < builds.size(); ++b)
    ratio(builds[b] + ": used clusters / partclone+sync", methods[kFirstEngine + 2 * b + 1], methods[kPartclone]);
  for (size_t b = 1; b < builds.size(); ++b)
    std::printf("%s: %s\n", builds[b].c_str(), methods[kFirstEngine + 2 * b].argv[0].c_str());
}

constexpr char kUsage[] =
    "usage: bench_copy_disk [--dir D] [--runs N] [--keep] [--beside BENCH]...\n"
    "       bench_copy_disk --copy SOURCE TARGET [--sector]\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--copy") == 0)
    return copyOnly(argv[2], argv[3], argc > 4 && std::strcmp(argv[4], "--sector") == 0);
  const std::optional<bench::RunOptions> parsed = bench::parseRunOptions(argc, argv);
  if (const auto status = bench::answerUsage(parsed, kUsage)) return *status;
  bench::RunOptions o = *parsed;
  bool made = false;
  if (o.dir.empty()) {
    std::string base = std::filesystem::temp_directory_path().string() + "/copy_disk-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
    o.dir = base;
  }
  const std::string disk = o.dir + "/disk.img", volume = o.dir + "/volume.img", target = o.dir + "/target.img";
  if (!std::filesystem::exists(disk)) {
    made = true;
    const auto start = std::chrono::steady_clock::now();
    if (!makeFixture(o.dir)) return 1;
    std::printf("fixture %s: 1 GiB disk, NTFS partition with %d x 100 MiB of data, made in %.1f s\n",
                disk.c_str(), kDataFiles, Seconds(std::chrono::steady_clock::now() - start).count());
  }
  // Only the target is flushed after partclone: `sync FILE` fsyncs that file.
  std::vector<Method> methods = {
      {"dd bs=4M conv=fsync", {"dd", "if=" + disk, "of=" + target, "bs=4M", "conv=notrunc,fsync", "status=none"}},
      {"partclone.ntfs -b, sync TARGET",
       {"sh", "-c", "partclone.ntfs -b -q -s \"$1\" -O \"$2\" -E \"$3\" && sync \"$2\"", "sh", volume, target,
        std::to_string(kPartitionOffset)}},
  };
  std::vector<std::string> builds = {"this build"}, benches = {selfPath()};
  for (size_t b = 0; b < o.beside.size(); ++b) {
    builds.push_back("beside " + std::to_string(b + 1));
    benches.push_back(o.beside[b]);
  }
  for (size_t b = 0; b < builds.size(); ++b) {
    methods.emplace_back(builds[b] + ", sector by sector",
                         std::vector<std::string>{benches[b], "--copy", disk, target, "--sector"});
    methods.emplace_back(builds[b] + ", used clusters", std::vector<std::string>{benches[b], "--copy", disk, target});
  }
  for (Method& m : methods) {  // warm the cache and the programs
    freshTarget(o.dir, target, kDiskBytes);
    runChild(m.argv);
  }
  std::mt19937 shuffle(2024);
  std::vector<size_t> order(methods.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  for (int r = 0; r < o.runs; ++r) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t k : order) {
      Method& m = methods[k];
      freshTarget(o.dir, target, kDiskBytes);
      m.runs.push_back(runChild(m.argv));
      if (m.runs.back().status != 0)
        std::fprintf(stderr, "%s failed (status %d)\n", m.name.c_str(), m.runs.back().status);
    }
  }
  report(methods, builds, o.runs);
  if (made && !o.keep) std::filesystem::remove_all(o.dir);
  return 0;
}
