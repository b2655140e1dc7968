// What one full scan of the disk enumerator costs on the simulated demo
// machine, as the device monitor runs it (a new enumerator per scan):
//   - live: every tool really runs (macsim), tool runs counted in calls.jsonl;
//   - replay: the same answers served from memory, so only the enumerator's
//     own work (property-list parsing, record building) is timed.
// Prints the median time per scan of each and the tool runs per scan.
//
//   bench_disk_scan [live scans, default 20] [replay scans, default 2000]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "Platform/ProcessRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

// Serves what the tools printed once, by command line.
class ReplayRunner : public TwkToolRunner {
 public:
  explicit ReplayRunner(std::shared_ptr<TwkToolRunner> live) : live_(std::move(live)) {}
  bool recording = true;

  std::optional<vc::PlistValue> DoCommand(const std::string& line) override { return plist(line); }
  std::optional<vc::PlistValue> DoCommandInThread(const std::string& line) override { return plist(line); }
  bool ExecuteCommand(const std::string& line) override { return live_->ExecuteCommand(line); }
  Output Run(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string key = program;
    for (const std::string& a : arguments) key += " " + a;
    if (recording) text_[key] = live_->Run(program, arguments);
    return text_[key];
  }
  int32_t RunWithInput(const std::string&, const std::vector<std::string>&, const std::string&) override { return -1; }

 private:
  std::optional<vc::PlistValue> plist(const std::string& line) {
    if (recording) {
      auto value = live_->DoCommand(line);
      bytes_[line] = value ? vc::Plist::toXml(*value) : std::string();
    }
    return vc::Plist::parse(bytes_[line]);  // parsed on every scan, as the tools' output would be
  }
  std::shared_ptr<TwkToolRunner> live_;
  std::map<std::string, std::string> bytes_;
  std::map<std::string, Output> text_;
};

size_t callCount(const std::string& root) {
  std::ifstream in(root + "/calls.jsonl");
  return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

template <class F>
double medianMs(int runs, F scan) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    scan();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int live = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int replay = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  char folder[] = "/tmp/bench-disk-scan-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string root = std::string(folder) + "/machine";
  vc::ProcessSpec init;
  init.program = std::string(VC_BIN_DIR) + "/macsim";
  init.args = {"init", "--demo", "--root", root};
  if (!vc::ProcessRunner::shared().run(init).ok()) {
    std::fprintf(stderr, "macsim init --demo failed\n");
    return 1;
  }
  ::setenv("MACSIM_ROOT", root.c_str(), 1);
  ::setenv("VOLCRAFT_TOOLS_DIR", VC_MACSIM_BIN_DIR, 1);

  const size_t before = callCount(root);
  const double liveMs = medianMs(live, [] { TwkDiskDevice().getAllDiskInfo(); });
  const double runsPerScan = static_cast<double>(callCount(root) - before) / live;

  auto runner = std::make_shared<ReplayRunner>(TwkToolRunner::shared());
  TwkDiskDevice(runner).getAllDiskInfo();
  runner->recording = false;
  const double replayMs = medianMs(replay, [&] { TwkDiskDevice(runner).getAllDiskInfo(); });

  std::printf("full scan, demo machine (3 disks, 1 container, 10 volumes)\n");
  std::printf("  live:   %8.2f ms median over %d scans, %.1f tool runs per scan\n", liveMs, live, runsPerScan);
  std::printf("  replay: %8.3f ms median over %d scans (parsing and records only)\n", replayMs, replay);
  std::filesystem::remove_all(folder);
  return 0;
}
