// bench_nfs_start: how long the NTFS write service takes from the start of
// an NFS app to a served partition (the server's mount call: the app starts,
// takes the request, mounts ntfs-3g, starts its NFS server, and the server
// mounts the export), for each NFS app named (this build's by default), in
// turns within one run on one machine, so that two builds compare on equal
// terms. Each round serves a partition of an image and one of a loop device
// root attached to the machine. With --mounts M, the bench first enters a
// mount namespace of its own holding M more mounts (empty tmpfs ones) beside
// the host's, in which every app starts: what an app's start costs on a
// machine with many mounts. Needs root (loop devices, namespaces, FUSE).
//
//   bench_nfs_start [--rounds N] [--mounts M] [APP ...]
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchRuns.h"
#include "mac_ntfs/app/ntfs_server.h"
#include "support/NfsShare.h"

namespace {

using Clock = std::chrono::steady_clock;

// `argv` ran to a clean end; its output in `out` when given.
bool ran(const std::vector<std::string>& argv, std::string* out = nullptr) {
  const bench::ChildRun r = bench::runChild(argv, out, true);
  return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
}

// An 80 MiB disk whose GPT holds one 64 MiB NTFS partition from 1 MiB on.
bool ntfsDisk(const std::string& dir, const std::string& name) {
  const std::string volume = dir + "/" + name + ".ntfs", image = dir + "/" + name;
  return ran({"truncate", "-s", "64M", volume}) && ran({"mkntfs", "-F", "-Q", "-q", "-L", name, volume}) &&
         ran({"truncate", "-s", "80M", image}) && ran({"sgdisk", "-n", "1:2048:+64M", "-t", "1:0700", image}) &&
         ran({"dd", "if=" + volume, "of=" + image, "bs=1M", "seek=1", "conv=notrunc", "status=none"}) &&
         ::unlink(volume.c_str()) == 0;
}

// The disk ("disk3") `macsim attach` made of `what`, or "".
std::string attached(const std::string& macsim, const std::vector<std::string>& what) {
  std::vector<std::string> argv = {macsim, "attach"};
  argv.insert(argv.end(), what.begin(), what.end());
  std::string out;
  return ran(argv, &out) && out.rfind("/dev/", 0) == 0 ? out.substr(5, out.find('\n') - 5) : std::string();
}

// Seconds from the app's start to the served partition, once; -1 on a failure.
double served(const std::string& app, const std::string& logs, const std::string& partition, const std::string& disk) {
  NTFSServer server(app);
  if (server.start(logs, 1) != 0) return -1;
  const auto start = Clock::now();
  const MountResult r = server.mount(partition, "Bench", partition, disk, nullptr);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto share = vctest::NfsShare::find(partition, 5);
  server.umount(partition);
  // The next turn starts once this app let everything go.
  for (int i = 0; i < 6000 && share && ::kill(share->pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  server.stop();
  if (r.code != 0) std::fprintf(stderr, "%s: %s not served: %d\n", app.c_str(), partition.c_str(), r.code);
  return r.code == 0 ? seconds : -1;
}

// `count` empty tmpfs mounts below `folder` (itself one more), in a mount
// namespace of the bench's own; false when they cannot be made.
bool extraMounts(const std::string& folder, int count) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mkdir(folder.c_str(), 0755) != 0 || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const std::string at = folder + "/" + std::to_string(i);
    if (::mkdir(at.c_str(), 0755) != 0 || ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4k") != 0) return false;
  }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, mounts = 0;
  std::vector<std::string> apps;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--mounts" && i + 1 < argc) mounts = std::max(0, std::atoi(argv[++i]));
    else apps.push_back(a);
  }
  if (apps.empty()) apps.push_back(std::string(VC_BIN_DIR) + "/NFSServer");
  if (::geteuid() != 0) {
    std::fprintf(stderr, "bench_nfs_start needs root (loop devices, namespaces, FUSE)\n");
    return 1;
  }
  char tmpl[] = "/tmp/bench_nfs_start-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl, root = dir + "/machine", state = dir + "/root-state";
  if (mounts > 0 && !extraMounts(dir + "/mounts", mounts)) {
    std::fprintf(stderr, "bench_nfs_start: %d more mounts cannot be made\n", mounts);
    ran({"rm", "-rf", dir});
    return 1;
  }
  ::setenv("MACSIM_ROOT", root.c_str(), 1);
  ::setenv("VOLCRAFT_TOOLS_DIR", VC_MACSIM_BIN_DIR, 1);
  ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
  ::mkdir(state.c_str(), 0700);
  ::setenv("VOLCRAFT_ROOT_STATE", state.c_str(), 1);
  const std::string macsim = std::string(VC_BIN_DIR) + "/macsim";
  std::string loop;
  std::string imageDisk, deviceDisk;
  if (ran({macsim, "init"}) && ntfsDisk(dir, "image.img") && ntfsDisk(dir, "device.img")) {
    imageDisk = attached(macsim, {dir + "/image.img"});
    if (ran({"losetup", "--find", "--show", dir + "/device.img"}, &loop)) loop = loop.substr(0, loop.find('\n'));
    else loop.clear();
    if (!loop.empty()) deviceDisk = attached(macsim, {loop, "--external"});
  }
  int status = 0;
  if (imageDisk.empty() || deviceDisk.empty()) {
    std::fprintf(stderr, "the machine could not be set up\n");
    status = 1;
  } else {
    struct Kind {
      const char* what;
      std::string disk;
      std::vector<std::vector<double>> times;
    };
    std::vector<Kind> kinds = {{"image", imageDisk, {}}, {"host device", deviceDisk, {}}};
    for (Kind& k : kinds) k.times.resize(apps.size());
    for (int round = 0; round < rounds; ++round) {
      for (size_t a = 0; a < apps.size(); ++a) {
        for (Kind& k : kinds) {
          const double seconds = served(apps[a], dir + "/logs", k.disk + "s1", k.disk);
          if (seconds < 0) status = 1;
          else k.times[a].push_back(seconds);
        }
      }
    }
    std::printf("from the NFS app's start to a served partition, median of %d rounds taken in turns, %d more mounts\n",
                rounds, mounts);
    std::printf("(each app beside the first named)\n");
    for (const Kind& k : kinds) {
      const double first = median(k.times[0]);
      for (size_t a = 0; a < apps.size(); ++a) {
        const double m = median(k.times[a]);
        std::printf("  %-11s %8.1f ms  (%.2fx)  %s\n", k.what, m * 1000, first > 0 ? m / first : 0.0, apps[a].c_str());
      }
    }
  }
  if (!deviceDisk.empty()) ran({macsim, "detach", deviceDisk});
  if (!loop.empty()) ran({"losetup", "--detach", loop});
  if (mounts > 0) ::umount2((dir + "/mounts").c_str(), MNT_DETACH);
  ran({"rm", "-rf", dir});
  return status;
}
