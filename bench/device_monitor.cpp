// What the device monitor costs on the demo machine: one pass (a full scan
// and the comparison, nothing changed) in CPU time of this process and of
// the tools it starts, and in tool runs; and the monitor's CPU share while
// the machine stays idle for a while with the real 0.1 s sleeps.
//
//   build-release/bin/bench_device_monitor [passes] [idle seconds]
//
// Both counts are whole numbers of at least 1 (defaults 30 and 10). The demo
// machine lives in a fresh folder under $TMPDIR (or /tmp) and is removed when
// the bench ends.
#include <sys/resource.h>
#include <unistd.h>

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
#include <string>
#include <thread>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "LogicalLayer/DeviceModule/DeviceFiltration.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/DeviceRecordMaker.h"
#include "LogicalLayer/DeviceModule/DeviceScanner.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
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

void Idle(const std::string& machine, int seconds) {
  Scans scans;
  DeviceModule::Services services;
  services.diskSource = scans.source();
  DeviceModule module(services);
  module.InitEnv();
  const Cpu cpu = CpuNow();
  const int scansBefore = scans.count();
  const int runsBefore = Total(ToolRuns(machine));
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const Cpu after = CpuNow();
  const int passes = scans.count() - scansBefore;
  const int runs = Total(ToolRuns(machine)) - runsBefore;
  module.UninitEnv();
  const double self = after.self - cpu.self, children = after.children - cpu.children;
  std::printf("idle machine, %d s with the monitor running: %d passes, %d tool runs\n", seconds, passes, runs);
  std::printf("  cpu share %.1f %% of one core (this process %.1f %%, tools %.1f %%)\n",
              100 * (self + children) / wall, 100 * self / wall, 100 * children / wall);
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
  Idle(machine, *seconds);
  return 0;
}
