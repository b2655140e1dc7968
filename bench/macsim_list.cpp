// How long the device monitor's reads of the simulated disk tool take:
// "diskutil list -plist" and "diskutil info -plist <id>" on the demo machine,
// started through ProcessRunner as the application starts them. Two
// baselines: /bin/true, and the macsim binary printing its usage (the cost
// of starting the program itself, without reading the machine). Wall time
// and the child's CPU time (user + system) are reported.
//
//   build-release/bin/bench_macsim_list [runs]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

double medianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double childCpuMs() {
  rusage r {};
  ::getrusage(RUSAGE_CHILDREN, &r);
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

struct Timing {
  std::vector<double> wall, cpu;
};

Timing time(const std::string& program, const std::vector<std::string>& args, int runs, bool mayFail = false) {
  Timing t;
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  for (int i = 0; i < runs; ++i) {
    double cpu = childCpuMs();
    auto start = Clock::now();
    auto r = vc::ProcessRunner::shared().run(spec);
    t.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    t.cpu.push_back(childCpuMs() - cpu);
    if (!r.started || (!mayFail && !r.ok())) {
      std::fprintf(stderr, "%s failed: %s\n", program.c_str(), r.err.c_str());
      std::exit(1);
    }
  }
  return t;
}

void report(const char* what, const Timing& t, const Timing& start) {
  std::printf("%-34s wall %7.2f ms  cpu %6.2f ms  (over the program's start: wall %6.2f ms, cpu %5.2f ms)\n", what,
              medianMs(t.wall), medianMs(t.cpu), medianMs(t.wall) - medianMs(start.wall),
              medianMs(t.cpu) - medianMs(start.cpu));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  char root[] = "/tmp/macsim-bench-XXXXXX";
  if (!::mkdtemp(root)) return 1;
  std::string machine = std::string(root) + "/machine";
  ::setenv("MACSIM_ROOT", machine.c_str(), 1);
  std::string bin = VC_BIN_DIR, tools = VC_MACSIM_BIN_DIR;
  if (!vc::ProcessRunner::shared().run({bin + "/macsim", {"init", "--demo", "--root", machine}}).ok()) {
    std::fprintf(stderr, "macsim init --demo failed\n");
    return 1;
  }
  Timing spawn = time("/bin/true", {}, runs);
  Timing start = time(bin + "/macsim", {}, runs, true);
  std::printf("%-34s wall %7.2f ms  cpu %6.2f ms\n", "/bin/true", medianMs(spawn.wall), medianMs(spawn.cpu));
  std::printf("%-34s wall %7.2f ms  cpu %6.2f ms\n", "macsim (usage only)", medianMs(start.wall), medianMs(start.cpu));
  report("diskutil list -plist", time(tools + "/diskutil", {"list", "-plist"}, runs), start);
  report("diskutil info -plist disk2s2", time(tools + "/diskutil", {"info", "-plist", "disk2s2"}, runs), start);
  report("diskutil info -plist disk1s1", time(tools + "/diskutil", {"info", "-plist", "disk1s1"}, runs), start);
  report("diskutil apfs list -plist", time(tools + "/diskutil", {"apfs", "list", "-plist"}, runs), start);
  vc::ProcessRunner::shared().run({"rm", {"-rf", root}});
  return 0;
}
