// Disk clone benchmark: the clone engine (the macOS way: the target is
// partitioned by the disk tool, the FAT32 volume restored by the restore
// tool, the NTFS volume copied raw by its used clusters) against `dd bs=4M
// conv=fsync` of the whole disk and `partclone` of each volume
// (partclone.fat, then partclone.ntfs, device to device) followed by `sync
// TARGET`, on one 1 GiB GPT disk of a simulated machine: EFI, then a FAT32
// and an NTFS volume, each half full of incompressible data. The tools'
// times run until their bytes are on the device, as the engine's does once
// it flushes (coreutils' sync of a file is an fsync of that file alone, as
// dd's conv=fsync is).
//
// Each copy is a child process writing a fresh sparse target, after the page
// cache's dirty data was written back; each round runs the methods in a new
// random order, with the source in the cache. Another build's
// bench_clone_disk named with --beside (say the one before a change) runs
// its engine, with its own build's simulated tools, as its own method in the
// same rounds, so two builds compare on equal terms. The clone's time is the
// engine's run alone, measured inside its child (the source's partition list
// comes from the device model before a clone starts); the engine's settle
// pauses (1 s after partitioning, 1 s and 2 s after each restore, 1 s before
// the raw pass) are for the real system's disk arbitration and are reported
// apart, not slept. Reports median and best wall time and, for each build,
// the ratios clone / dd and clone / partclone.
//
//   bench_clone_disk [--dir D] [--runs N] [--keep] [--beside BENCH]...
//   bench_clone_disk --clone MACHINE SOURCE TARGET   (one clone, as the runs make it)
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

#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"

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
constexpr uint64_t kEfiStart = 40 * 512;
constexpr uint64_t kEfiBytes = 200 * kMiB;
constexpr uint64_t kVolumeBytes = 408 * kMiB;  // each of the two volumes
constexpr int kDataFiles = 4;                  // of 51 MiB each: half a volume
constexpr uint64_t kDataFileBytes = 51 * kMiB;

void setMachine(const std::string& root) {
  ::setenv("MACSIM_ROOT", root.c_str(), 1);
  ::setenv("VOLCRAFT_TOOLS_DIR", VC_MACSIM_BIN_DIR, 1);
}

// One clone as the disk clone task runs it; prints "<status> <final value>
// <seconds of the run> <seconds of settle pauses>".
int cloneOnly(const std::string& root, const std::string& source, const std::string& target) {
  setMachine(root);
  DeviceModule device;
  device.GetAllDiskInfoResume();
  const auto partitions = device.GetPartitionsById(source);
  const std::string map = device.GetPartitionMapById(source).value_or("");
  CTaskProgress progress(100);
  int32_t last = 0;
  progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t) { last = value; });
  std::chrono::milliseconds paused{0};
  CloneEnvironment env;
  env.wait = [&](std::chrono::milliseconds d) { paused += d; };
  CloneOperation engine(env);
  engine.setTaskProgress(&progress);
  const auto start = std::chrono::steady_clock::now();
  const bool ok = engine.doClone(source, device.GetDevSizeById(2, source), map, partitions ? *partitions : DeviceModule::PartitionList{},
                                 target, device.GetDevSizeById(2, target), 0);
  const double wall = Seconds(std::chrono::steady_clock::now() - start).count();
  std::printf("%d %d %.4f %.1f\n", ok ? 1 : 0, last, wall, Seconds(paused).count());
  return ok && last == 100 ? 0 : 1;
}

struct Fixture {
  std::string machine, source, target, fat, ntfs;
  std::string sourceId, targetId;
  uint64_t fatOffset = 0, ntfsOffset = 0;
};

std::string attach(const std::string& image) {
  std::string out;
  const ChildRun r = runChild({std::string(VC_BIN_DIR) + "/macsim", "attach", image, "--external"}, &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return r.status == 0 && out.rfind("/dev/", 0) == 0 ? out.substr(5) : std::string();
}

bool makeFixture(const std::string& dir, Fixture& f) {
  f.machine = dir + "/machine";
  f.source = dir + "/source.img";
  f.target = dir + "/target.img";
  f.fat = dir + "/fat.img";
  f.ntfs = dir + "/ntfs.img";
  f.fatOffset = kEfiStart + kEfiBytes;
  f.ntfsOffset = f.fatOffset + kVolumeBytes;
  const std::string data = dir + "/data.bin", efi = dir + "/efi.img";
  setMachine(f.machine);
  if (!must({std::string(VC_BIN_DIR) + "/macsim", "init"})) return false;
  if (!makeSparse(efi, kEfiBytes) || !must({"mkfs.fat", "-F", "32", "-n", "EFI", efi})) return false;
  if (!makeSparse(f.fat, kVolumeBytes) || !must({"mkfs.fat", "-F", "32", "-n", "DATA", f.fat})) return false;
  if (!makeSparse(f.ntfs, kVolumeBytes) || !must({"mkntfs", "-F", "-Q", "-q", "-L", "Windows", f.ntfs})) return false;
  for (int i = 0; i < kDataFiles; ++i) {
    const std::string name = "data" + std::to_string(i) + ".bin";
    if (!writeRandomFile(data, kDataFileBytes, static_cast<uint32_t>(i))) return false;
    if (!must({"mcopy", "-i", f.fat, data, "::" + name})) return false;
    if (!writeRandomFile(data, kDataFileBytes, static_cast<uint32_t>(100 + i))) return false;
    if (!must({"ntfscp", "-q", f.ntfs, data, name})) return false;
  }
  std::filesystem::remove(data);
  const std::string efiPart = "1:" + std::to_string(kEfiStart / 512) + ":+" + std::to_string(kEfiBytes / kMiB) + "M";
  const std::string size = "+" + std::to_string(kVolumeBytes / kMiB) + "M";
  if (!makeSparse(f.source, kDiskBytes) ||
      !must({"sgdisk", "-a", "8", "-n", efiPart, "-t", "1:EF00", "-n", "2:0:" + size, "-t", "2:0700", "-n",
             "3:0:" + size, "-t", "3:0700", f.source})) {
    return false;
  }
  if (!embed(efi, f.source, kEfiStart) || !embed(f.fat, f.source, f.fatOffset) || !embed(f.ntfs, f.source, f.ntfsOffset)) {
    return false;
  }
  std::filesystem::remove(efi);
  if (!makeSparse(f.target, kDiskBytes)) return false;
  f.sourceId = attach(f.source);
  f.targetId = attach(f.target);
  return !f.sourceId.empty() && !f.targetId.empty();
}

struct Method : bench::Series {
  Method(std::string n, std::vector<std::string> a, bool self)
      : name(std::move(n)), argv(std::move(a)), selfTimed(self) {}
  std::string name;
  std::vector<std::string> argv;
  bool selfTimed = false;  // the child prints its own run time
};

constexpr char kUsage[] =
    "usage: bench_clone_disk [--dir D] [--runs N] [--keep] [--beside BENCH]...\n"
    "       bench_clone_disk --clone MACHINE SOURCE TARGET\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--clone") == 0) return cloneOnly(argv[2], argv[3], argv[4]);
  const std::optional<bench::RunOptions> parsed = bench::parseRunOptions(argc, argv);
  if (const auto status = bench::answerUsage(parsed, kUsage)) return *status;
  bench::RunOptions o = *parsed;
  if (o.dir.empty()) {
    std::string base = std::filesystem::temp_directory_path().string() + "/clone_disk-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
    o.dir = base;
  }
  Fixture f;
  const auto made = std::chrono::steady_clock::now();
  if (!makeFixture(o.dir, f)) return 1;
  std::printf("fixture %s: 1 GiB GPT disk, EFI + FAT32 + NTFS of %llu MiB each holding %d x %llu MiB, made in %.1f s\n",
              f.source.c_str(), static_cast<unsigned long long>(kVolumeBytes / kMiB), kDataFiles,
              static_cast<unsigned long long>(kDataFileBytes / kMiB), Seconds(std::chrono::steady_clock::now() - made).count());
  // Only the target is flushed after partclone: `sync FILE` fsyncs that file.
  const std::string partclone = "partclone.fat -b -q -s \"$1\" -O \"$3\" -E \"$4\" && "
                                "partclone.ntfs -b -q -s \"$2\" -O \"$3\" -E \"$5\" && sync \"$3\"";
  std::vector<Method> methods = {
      {"dd bs=4M conv=fsync",
       {"dd", "if=" + f.source, "of=" + f.target, "bs=4M", "conv=notrunc,fsync", "status=none"}, false},
      {"partclone each, sync TARGET",
       {"sh", "-c", partclone, "sh", f.fat, f.ntfs, f.target, std::to_string(f.fatOffset),
        std::to_string(f.ntfsOffset)},
       false},
  };
  constexpr size_t kDd = 0, kPartclone = 1, kFirstEngine = 2;
  std::vector<std::string> builds = {"this build"}, benches = {selfPath()};
  for (size_t b = 0; b < o.beside.size(); ++b) {
    builds.push_back("beside " + std::to_string(b + 1));
    benches.push_back(o.beside[b]);
  }
  for (size_t b = 0; b < builds.size(); ++b)
    methods.emplace_back(builds[b] + ", clone engine",
                         std::vector<std::string>{benches[b], "--clone", f.machine, f.sourceId, f.targetId}, true);
  double pauses = 0;
  auto runOnce = [&](Method& m) -> bool {
    freshTarget(o.dir, f.target, kDiskBytes);
    std::string out;
    ChildRun r = runChild(m.argv, m.selfTimed ? &out : nullptr);
    if (r.status != 0) {
      std::fprintf(stderr, "%s failed (status %d): %s\n", m.name.c_str(), r.status, out.c_str());
      return false;
    }
    if (m.selfTimed) {
      // The last line is the clone's own; tools may have printed before it.
      const auto line = out.find_last_of('\n', out.size() > 1 ? out.size() - 2 : 0);
      const std::string last = line == std::string::npos ? out : out.substr(line + 1);
      if (std::sscanf(last.c_str(), "%*d %*d %lf %lf", &r.wall, &pauses) != 2) std::fprintf(stderr, "unexpected: %s\n", out.c_str());
    }
    m.runs.push_back(r);
    return true;
  };
  for (Method& m : methods) {  // warm the cache and the programs
    if (!runOnce(m)) return 1;
    m.runs.clear();
  }
  std::mt19937 shuffle(2024);
  std::vector<size_t> order(methods.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  for (int r = 0; r < o.runs; ++r) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t k : order) {
      if (!runOnce(methods[k])) return 1;
    }
  }
  std::printf("%u cores, %d runs each\n", std::thread::hardware_concurrency(), o.runs);
  std::printf("%-28s %10s %10s\n", "method", "median s", "best s");
  for (const Method& m : methods) std::printf("%-28s %10.3f %10.3f\n", m.name.c_str(), m.median(), m.best());
  for (size_t b = 0; b < builds.size(); ++b) {
    const Method& clone = methods[kFirstEngine + b];
    std::vector<double> perRound;
    for (size_t i = 0; i < clone.runs.size(); ++i) perRound.push_back(clone.runs[i].wall / methods[kDd].runs[i].wall);
    std::printf("%s: clone / dd conv=fsync: %.2fx (medians), %.2fx (best), %.2fx (median per round); "
                "clone / partclone+sync: %.2fx (medians)\n",
                builds[b].c_str(), clone.median() / methods[kDd].median(), clone.best() / methods[kDd].best(),
                medianOf(perRound), clone.median() / methods[kPartclone].median());
  }
  for (size_t b = 1; b < builds.size(); ++b) std::printf("%s: %s\n", builds[b].c_str(), benches[b].c_str());
  std::printf("settle pauses the engine asks for (not slept here): %.1f s per clone\n", pauses);
  if (!o.keep) std::filesystem::remove_all(o.dir);
  return 0;
}
