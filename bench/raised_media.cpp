// What root's side costs for honest raised work on a host device: the
// installer maker's media creation (an installer application of about
// 2,000 and 8,000 entries copied onto a loop device attached to a user's
// machine) and the system clone's restore onto one (an erase as APFS and
// asr's restore of the running system), and a block restore of a 512 MiB
// FAT volume onto the device's partition, beside a dd of the same bytes
// onto the same place of the same loop device. Each call is raised as
// pkexec raises it for uid 65534. Reported: the call's wall time, root's
// processor time (the raised process, root's monitor and the tools it ran,
// read from their /proc stat while the worker was still there) and the
// whole call's (worker included); for the block restore, also its ratio to
// the dd.
//
// Runs as root, on loop devices it sets up and takes down itself:
//   build-release/bin/bench_raised_media [MACSIM] [ENTRIES…]
// MACSIM: the macsim to raise (by default this build's; another build's to
// compare); ENTRIES: the applications' sizes (by default 2000 and 8000).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
constexpr char kUser[] = "65534";

vc::ProcessResult run(const std::string& program, const Args& args, const Args& env = {}) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.extraEnv = env;
  spec.timeout = std::chrono::hours(2);
  return vc::ProcessRunner::shared().run(spec);
}

// A step that must work; its failure ends the run (taking down what it set up).
void must(const vc::ProcessResult& r, const std::string& what) {
  if (!r.ok()) throw std::runtime_error(what + " failed: " + r.startError + r.out + r.err);
}

// A process's fields after its name; empty once it is gone.
std::vector<std::string> statOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 1));
  return {std::istream_iterator<std::string>(fields), {}};
}

double ticksToSeconds(long ticks) { return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)); }

// The children of `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (long child; in >> child;) out.push_back(static_cast<pid_t>(child));
  return out;
}

// The real user of `pid` (-1 once it is gone).
long ownerOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    long real = -1;
    if (std::sscanf(line.c_str(), "Uid: %ld", &real) == 1) return real;
  }
  return -1;
}

// A process's own processor time and that of the children it waited for, in ticks.
long ticksOf(const std::vector<std::string>& fields) {
  return fields.size() > 14 ? std::atol(fields[11].c_str()) + std::atol(fields[12].c_str()) + std::atol(fields[13].c_str()) +
                                  std::atol(fields[14].c_str())
                            : 0;
}

struct Cost {
  double wall = 0, rootCpu = 0, allCpu = 0;
  bool ok = false;
};

// The raised call, root's processor time sampled while the worker (reaped
// only at the end) is not yet counted among the children.
Cost raised(const std::string& macsim, const std::string& machine, const Args& call, const std::string& state) {
  Args all = {macsim, "--machine", machine};
  all.insert(all.end(), call.begin(), call.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string asker = std::string("PKEXEC_UID=") + kUser, stateVar = "VOLCRAFT_ROOT_STATE=" + state;
  char* envp[] = {asker.data(), stateVar.data(), nullptr};
  Cost cost;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execve(all[0].c_str(), argv.data(), envp);
    ::_exit(127);
  }
  for (;;) {
    // Root's side: the raised process and its children of root's (a
    // monitor of its own, where there is one) with the tools they waited
    // for, sampled while the worker (the user's) runs, before it is reaped.
    const auto fields = statOf(pid);
    long ticks = ticksOf(fields), workers = 0;
    for (const pid_t child : childrenOf(pid)) {
      const long owner = ownerOf(child);
      if (owner == 0) ticks += ticksOf(statOf(child));
      else if (owner > 0 && statOf(child).size() > 0 && statOf(child)[0] != "Z") ++workers;
    }
    if (fields.size() > 14 && fields[0] != "Z" && workers > 0) cost.rootCpu = ticksToSeconds(ticks);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
      cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      cost.allCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return cost;
}

void report(const std::string& what, const Cost& c) {
  std::printf("%-44s %s wall %8.2f s  root cpu %8.2f s  whole call cpu %8.2f s\n", what.c_str(), c.ok ? "ok    " : "FAILED",
              c.wall, c.rootCpu, c.allCpu);
  std::fflush(stdout);
}

// An installer application of `entries` folders and files: one folder in
// 80 (about as many as an installer has), the rest small files.
std::string package(const std::string& base, int entries) {
  const std::string src = base + "/pkgsrc", app = src + "/Applications/Install macOS Bench.app/Contents";
  fs::create_directories(app + "/SharedSupport");
  std::ofstream(app + "/Info.plist") << "plist";
  std::ofstream(app + "/SharedSupport/payload") << std::string(4 << 20, 'p');
  const int folders = entries / 80 + 1;
  int made = 5;  // the application, Contents, SharedSupport, and their two files
  for (int f = 0; f < folders && made < entries; ++f, ++made) {
    const std::string folder = app + "/Resources/Part " + std::to_string(f);
    fs::create_directories(folder);
    for (int i = 0; i < entries / folders && made + 1 < entries; ++i, ++made) {
      std::ofstream(folder + "/resource-" + std::to_string(i) + ".strings") << std::string(1500 + i % 3000, 'r');
    }
  }
  const std::string pkg = base + "/machine/Downloads/Bench.pkg";
  fs::create_directories(base + "/machine/Downloads");
  must(run("/bin/tar", {"--format=ustar", "-cf", pkg, "-C", src, "Applications"}), "tar");
  fs::remove_all(src);
  return pkg;
}

// A loop device over a sparse image of `bytes`, gone with the object.
struct Loop {
  std::string path;
  Loop(const std::string& image, uint64_t bytes) {
    std::ofstream(image).close();
    fs::resize_file(image, bytes);
    const auto r = run("/usr/sbin/losetup", {"--find", "--show", image});
    must(r, "losetup");
    path = r.out.substr(0, r.out.find('\n'));
  }
  ~Loop() { run("/usr/sbin/losetup", {"--detach", path}); }
};

std::string attach(const std::string& macsim, const std::string& device, const std::string& machine, const std::string& state) {
  const auto r = run(macsim, {"attach", device, "--external", "--name", "Stick", "--root", machine}, {"VOLCRAFT_ROOT_STATE=" + state});
  must(r, "macsim attach");
  return r.out.substr(5, r.out.find('\n') - 5);
}

// Where the largest volume of `disk` is mounted.
std::string mountPointOn(const std::string& machine, const std::string& disk) {
  const auto m = nlohmann::json::parse(std::ifstream(machine + "/machine.json"));
  std::string point;
  uint64_t largest = 0;
  for (const auto& d : m["disks"]) {
    if (d["id"] != disk) continue;
    for (const auto& p : d["partitions"]) {
      if (p.value("size", uint64_t{0}) <= largest || !p["volume"].is_object()) continue;
      largest = p.value("size", uint64_t{0});
      point = p["volume"].value("mountPoint", std::string());
    }
  }
  return point.empty() || point.front() == '/' ? point : machine + "/" + point;
}

void media(const std::string& macsim, const std::string& base, int entries) {
  const std::string machine = base + "/machine", state = base + "/state";
  const std::string pkg = package(base, entries);
  const std::string digest = run("/usr/bin/sha256sum", {pkg}).out.substr(0, 64);
  must(run("/bin/chown", {"-R", std::string(kUser) + ":" + kUser, machine}), "chown");
  Loop loop(base + "/stick-" + std::to_string(entries) + ".img", 2ull << 30);
  const std::string disk = attach(macsim, loop.path, machine, state);
  report("install the package (" + std::to_string(entries) + " entries)",
         raised(macsim, machine, {"installer", "-pkg", pkg, "-target", "/", "-pkgDigest", "Bench.pkg=" + digest}, state));
  report("erase the stick as MS-DOS", raised(macsim, machine, {"diskutil", "eraseDisk", "MS-DOS", "STICK", disk}, state));
  const std::string tool = machine + "/Applications/Install macOS Bench.app/Contents/Resources/createinstallmedia";
  report("createinstallmedia, " + std::to_string(entries) + " entries",
         raised(macsim, machine, {tool, "--volume", mountPointOn(machine, disk), "--nointeraction"}, state));
  // The stick holds every entry.
  const auto m = nlohmann::json::parse(std::ifstream(machine + "/machine.json"));
  uint64_t offset = 0, largest = 0;
  for (const auto& d : m["disks"]) {
    for (const auto& p : d["partitions"]) {
      if (d["id"] == disk && p.value("size", uint64_t{0}) > largest) {
        largest = p.value("size", uint64_t{0});
        offset = p.value("offset", uint64_t{0});
      }
    }
  }
  const auto listed = run("/usr/bin/mdir", {"-/", "-b", "-i", loop.path + "@@" + std::to_string(offset), "::/"},
                          {"MTOOLS_SKIP_CHECK=1", "LC_ALL=C.UTF-8"});
  const long found = std::count(listed.out.begin(), listed.out.end(), '\n');
  std::printf("%-44s %ld entries on the stick\n", "", found);
  run(macsim, {"detach", disk, "--root", machine}, {"VOLCRAFT_ROOT_STATE=" + state});
  fs::remove_all(machine + "/Applications");
}

// Where the partition `id` ("disk3s2") starts on its disk.
uint64_t partitionOffset(const std::string& machine, const std::string& id) {
  const auto m = nlohmann::json::parse(std::ifstream(machine + "/machine.json"));
  for (const auto& d : m["disks"]) {
    for (const auto& p : d["partitions"]) {
      if (d["id"].get<std::string>() + "s" + std::to_string(p.value("index", 0)) == id) return p.value("offset", uint64_t{0});
    }
  }
  throw std::runtime_error("no partition " + id);
}

// `image` written by dd at `offset` of `device`, as root writes a device
// itself (its closing flushes the device's cache, as the restore's does).
Cost copiedByDd(const std::string& image, const std::string& device, uint64_t offset) {
  Cost cost;
  const auto start = std::chrono::steady_clock::now();
  const auto r = run("/usr/bin/dd", {"if=" + image, "of=" + device, "bs=1M", "oflag=seek_bytes",
                                     "seek=" + std::to_string(offset), "conv=notrunc", "status=none"});
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.ok = r.ok();
  return cost;
}

void restore(const std::string& macsim, const std::string& base) {
  const std::string machine = base + "/machine", state = base + "/state";
  Loop loop(base + "/target.img", 1ull << 30);
  const std::string disk = attach(macsim, loop.path, machine, state);
  report("erase the target as APFS", raised(macsim, machine, {"diskutil", "eraseDisk", "APFS", "Target", disk}, state));
  std::string volume;
  const auto m = nlohmann::json::parse(std::ifstream(machine + "/machine.json"));
  for (const auto& c : m["containers"]) {
    for (const auto& v : c["volumes"]) {
      if (v["name"] == "Target") volume = v["id"].get<std::string>();
    }
  }
  report("asr restore of the running system onto it",
         raised(macsim, machine, {"asr", "restore", "--no-personalization", "--noprompt", "--source", "/", "--target",
                                  "/dev/" + volume, "--erase"}, state));
  // A block restore: a 512 MiB FAT32 volume (256 MiB of it a file) of an image disk onto the device's partition.
  report("erase the target as MS-DOS", raised(macsim, machine, {"diskutil", "eraseDisk", "MS-DOS", "TARGET", disk}, state));
  const std::string image = machine + "/images/source.img";
  fs::create_directories(machine + "/images");
  std::ofstream(image).close();
  fs::resize_file(image, 512ull << 20);
  must(run("/usr/sbin/mkfs.fat", {"-F", "32", image}), "mkfs.fat");
  const std::string fill = base + "/fill";
  std::ofstream(fill) << std::string(256 << 20, 'f');
  must(run("/usr/bin/mcopy", {"-i", image, fill, "::/fill"}, {"MTOOLS_SKIP_CHECK=1"}), "mcopy");
  must(run("/bin/chown", {"-R", std::string(kUser) + ":" + kUser, machine}), "chown");
  const auto attached = run(macsim, {"attach", image, "--root", machine}, {"VOLCRAFT_ROOT_STATE=" + state});
  must(attached, "macsim attach");
  const std::string source = attached.out.substr(5, attached.out.find('\n') - 5);
  const Cost block = raised(macsim, machine, {"asr", "restore", "--source", "/dev/" + source, "--target",
                                              "/dev/" + disk + "s2", "--erase", "--noprompt"}, state);
  report("asr block restore of 512 MiB onto it", block);
  const Cost dd = copiedByDd(image, loop.path, partitionOffset(machine, disk + "s2"));
  report("dd of the same 512 MiB onto the same place", dd);
  std::printf("%-44s %.2f times the dd\n", "the block restore took", dd.wall > 0 ? block.wall / dd.wall : 0.0);
  run(macsim, {"detach", disk, "--root", machine}, {"VOLCRAFT_ROOT_STATE=" + state});
}

}  // namespace

int main(int argc, char** argv) {
  if (::geteuid() != 0) {
    std::fprintf(stderr, "bench_raised_media runs as root\n");
    return 1;
  }
  const std::string macsim = argc > 1 ? argv[1] : std::string(VC_BIN_DIR) + "/macsim";
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {2000, 8000};
  char folder[] = "/tmp/vc-bench-raised-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string base = folder;
  ::chmod(base.c_str(), 0755);
  ::mkdir((base + "/state").c_str(), 0700);
  int status = 0;
  try {
    must(run(macsim, {"init", "--demo", "--root", base + "/machine"}), "macsim init");
    std::printf("macsim: %s\n", macsim.c_str());
    for (int entries : sizes) media(macsim, base, entries);
    restore(macsim, base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  fs::remove_all(base);
  return status;
}
