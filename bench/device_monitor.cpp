// What the device monitor costs on the demo machine: one pass (a full scan
// and the comparison, nothing changed) in CPU time of this process and of
// the tools it starts, and in tool runs; the time from a change made with the
// disk tool to the monitor's report of it (over `passes` changes, at most
// 20); and the monitor's CPU share while the machine stays idle for a while,
// with the real 0.1 s sleeps. The last two are measured twice: scanning on
// every pass, as the monitor did before it had a change source, and with the
// machine's change source, as the application runs it.
//
//   build-release/bin/bench_device_monitor [passes] [idle seconds]
//
// Both counts are whole numbers of at least 1 (defaults 30 and 10). The demo
// machine lives in a fresh folder under $TMPDIR (or /tmp) and is removed when
// the bench ends.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "LogicalLayer/DeviceModule/DeviceFiltration.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/DeviceRecordMaker.h"
#include "LogicalLayer/DeviceModule/DeviceScanner.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "Platform/DiskEvents.h"
#include "Platform/ProcessRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Cpu {
  double self = 0, children = 0;  // ms
};

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

Cpu CpuNow() {
  rusage self{}, children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  return {Ms(self.ru_utime) + Ms(self.ru_stime), Ms(children.ru_utime) + Ms(children.ru_stime)};
}

// Tool runs recorded by the machine, by tool and first argument.
std::map<std::string, int> ToolRuns(const std::string& machine) {
  std::map<std::string, int> runs;
  std::ifstream in(machine + "/calls.jsonl");
  for (std::string line; std::getline(in, line);) {
    auto call = nlohmann::json::parse(line, nullptr, false);
    if (call.is_discarded()) continue;
    std::string key = call.value("tool", std::string("?"));
    if (call.contains("argv") && call["argv"].is_array() && !call["argv"].empty() && call["argv"][0].is_string())
      key += " " + call["argv"][0].get<std::string>();
    ++runs[key];
  }
  return runs;
}

int Total(const std::map<std::string, int>& runs) {
  int n = 0;
  for (const auto& [key, count] : runs) n += count;
  return n;
}

// Counts the monitor's scans.
class Scans {
 public:
  DeviceModule::DiskSource source() {
    return [this] {
      auto disks = TwkDiskDevice().getAllDiskInfo();
      std::lock_guard lock(m_);
      ++count_;
      cv_.notify_all();
      return disks;
    };
  }
  int count() {
    std::lock_guard lock(m_);
    return count_;
  }
  void waitFor(int n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return count_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_ = 0;
};

constexpr char kUsage[] = "usage: bench_device_monitor [passes] [idle seconds]\n";

// A whole number from 1 to 999999 written in digits only; nothing otherwise.
std::optional<int> Count(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 6 || std::strspn(text, "0123456789") != length) return std::nullopt;
  const int value = std::atoi(text);
  if (value < 1) return std::nullopt;
  return value;
}

// The bench's folder, removed with everything in it when the bench ends.
class Scratch {
 public:
  Scratch() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "volcraft-monitor-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// The demo machine inside `root`; empty when it cannot be made.
std::string MakeMachine(const std::string& root) {
  const std::string machine = root + "/machine", home = root + "/home";
  ::setenv("MACSIM_ROOT", machine.c_str(), 1);
  ::setenv("VOLCRAFT_TOOLS_DIR", VC_MACSIM_BIN_DIR, 1);
  ::setenv("VOLCRAFT_HOME", home.c_str(), 1);
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    ::setenv(var, (home + "/" + var).c_str(), 1);
  const std::string bin = VC_BIN_DIR;
  if (!vc::ProcessRunner::shared().run({bin + "/macsim", {"init", "--demo", "--root", machine}}).ok()) {
    std::fprintf(stderr, "macsim init --demo failed\n");
    return {};
  }
  vc::ProcessRunner::shared().run({VC_MACSIM_BIN_DIR "/diskutil", {"list"}});  // first probe of the images
  return machine;
}

void PerPass(const std::string& machine, int passes) {
  Scans scans;
  DeviceModule::Services services;
  services.diskSource = scans.source();
  DeviceModule module(services);
  module.InitEnv();
  scans.waitFor(2);  // the monitor's first pass has started
  const int first = scans.count();
  const Cpu cpu = CpuNow();
  const int runsBefore = Total(ToolRuns(machine));
  const auto before = ToolRuns(machine);
  const auto start = Clock::now();
  scans.waitFor(first + passes);
  const auto wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const Cpu after = CpuNow();
  const auto runs = ToolRuns(machine);
  module.UninitEnv();
  const double n = passes;
  std::printf("one monitor pass (demo machine, nothing changed, %d passes):\n", passes);
  std::printf("  wall %.1f ms (including the 100 ms sleep)\n", wall / n);
  std::printf("  cpu  %.2f ms in this process + %.2f ms in the tools = %.2f ms\n", (after.self - cpu.self) / n,
              (after.children - cpu.children) / n, (after.self - cpu.self + after.children - cpu.children) / n);
  std::printf("  tool runs %.1f per pass:", (Total(runs) - runsBefore) / n);
  for (const auto& [key, count] : runs) {
    auto old = before.find(key);
    const int delta = count - (old == before.end() ? 0 : old->second);
    if (delta) std::printf("  %s %.1f", key.c_str(), delta / n);
  }
  std::printf("\n");
}

// The model's own work in a pass, over records read once: building the
// tree, its deep copy and the comparison, and the interface records a report
// would make.
void ModelWork(int rounds) {
  const auto records = TwkDiskDevice().getAllDiskInfo();
  auto nfs = TwkNfsService::NotServed();
  DeviceScanner scanner(UiFunc::sharedInstance(), *nfs);
  std::shared_ptr<DeviceTree> current = scanner.GetAllDevByUtil(records).tree;
  size_t changed = 0, disks = 0;
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::shared_ptr<DeviceTree> fresh = scanner.GetAllDevByUtil(records).tree;
    std::shared_ptr<DeviceTree> copy = fresh->DeepCopy();
    changed += DeviceFiltration::DiskFiltration(*current, *copy).changed;
    disks += DeviceRecordMaker(*BitLockerDetector::None()).GetAllDiskInfoByMgr(fresh->_pDiskManager).size();
    current = fresh;
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
  std::printf("model work alone (scan of read records, copy, comparison, records): %.1f us per pass (%zu changes, %zu disks)\n",
              us, changed, disks / rounds);
}

// Full scans recorded by the machine: every scan lists the file systems once.
int FullScans(const std::string& machine) {
  const auto runs = ToolRuns(machine);
  const auto it = runs.find("diskutil listFilesystems");
  return it == runs.end() ? 0 : it->second;
}

// How the monitor learns of changes: "before" scans on every pass (a source
// that cannot tell), "after" is the application's own (the machine's change
// counter).
struct Mode {
  const char* name;
  std::shared_ptr<vc::DiskEvents> (*events)();
};
constexpr Mode kModes[] = {
    {"before (a full scan every pass)", &vc::DiskEvents::always},
    {"after (scans on the machine's changes)", [] { return std::shared_ptr<vc::DiskEvents>(); }},
};

DeviceModule::Services ServicesFor(const Mode& mode) {
  DeviceModule::Services services;
  services.diskEvents = mode.events();
  return services;
}

// The monitor with the real tools, left alone for a while.
void Idle(const std::string& machine, int seconds, const Mode& mode) {
  DeviceModule module(ServicesFor(mode));
  module.InitEnv();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the start settles
  const Cpu cpu = CpuNow();
  const int scansBefore = FullScans(machine);
  const int runsBefore = Total(ToolRuns(machine));
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const Cpu after = CpuNow();
  const int scans = FullScans(machine) - scansBefore;
  const int runs = Total(ToolRuns(machine)) - runsBefore;
  module.UninitEnv();
  const double self = after.self - cpu.self, children = after.children - cpu.children;
  std::printf("idle machine, %d s with the monitor running, %s: %d full scans, %d tool runs\n", seconds, mode.name,
              scans, runs);
  std::printf("  cpu share %.1f %% of one core (this process %.1f %%, tools %.1f %%)\n",
              100 * (self + children) / wall, 100 * self / wall, 100 * children / wall);
}

// Reports of the monitor, with the time each arrived.
class Reports {
 public:
  DeviceModule::DevChangeCallback callback() {
    return [this](const DeviceModule::DiskList& disks) {
      std::lock_guard lock(m_);
      reports_.push_back({Clock::now(), disks});
      cv_.notify_all();
    };
  }
  // When the first report after `from` that holds a volume named `name` came.
  std::optional<Clock::time_point> waitForName(size_t from, const std::string& name) {
    std::unique_lock lock(m_);
    std::optional<Clock::time_point> seen;
    cv_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (size_t i = from; i < reports_.size() && !seen; ++i) {
        for (const auto& disk : reports_[i].disks)
          for (const auto& volume : disk.pArrVolume)
            if (volume.volumeName == name) seen = reports_[i].at;
      }
      return seen.has_value();
    });
    return seen;
  }
  size_t count() {
    std::lock_guard lock(m_);
    return reports_.size();
  }

 private:
  struct Report {
    Clock::time_point at;
    DeviceModule::DiskList disks;
  };
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Report> reports_;
};

// From the end of a disk-tool call that changes the machine (a rename) to the
// monitor's report of it, at random moments of the monitor's rhythm.
void ChangeToReport(int rounds, const Mode& mode) {
  Reports reports;
  DeviceModule module(ServicesFor(mode));
  module.setDevChangeCallback(reports.callback());
  module.InitEnv();
  std::mt19937 random(7);
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 400));
    const std::string name = "R" + std::to_string(i);
    const size_t from = reports.count();
    if (!vc::ProcessRunner::shared().run({VC_MACSIM_BIN_DIR "/diskutil", {"rename", "disk2s2", name}}).ok()) break;
    const auto made = Clock::now();
    const auto seen = reports.waitForName(from, name);
    if (!seen) break;
    ms.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(*seen - made).count()));
  }
  module.UninitEnv();
  if (ms.empty()) {
    std::printf("change to report, %s: no report came\n", mode.name);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("change to report (diskutil rename, %zu changes), %s: median %.0f ms, fastest %.0f ms, slowest %.0f ms\n",
              ms.size(), mode.name, ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::optional<int> passes = argc > 1 ? Count(argv[1]) : 30;
  const std::optional<int> seconds = argc > 2 ? Count(argv[2]) : 10;
  if (argc > 3 || !passes || !seconds) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Scratch scratch;
  if (scratch.root().empty()) {
    std::perror("bench_device_monitor: temporary folder");
    return 1;
  }
  const std::string machine = MakeMachine(scratch.root());
  if (machine.empty()) return 1;
  PerPass(machine, *passes);
  ModelWork(2000);
  for (const Mode& mode : kModes) ChangeToReport(std::min(*passes, 20), mode);
  for (const Mode& mode : kModes) Idle(machine, *seconds, mode);
  return 0;
}
