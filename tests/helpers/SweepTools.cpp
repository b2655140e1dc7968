/*
 * Runs system tools through a shared process runner and builds loop devices, FUSE mounts and their
 * cleanup on top of that. A tool, loop device or mount that fails is reported through a status, an
 * empty path or a false result, so callers have to check. The driver of a mount is instead forked
 * directly and kept as a child, because its end has to be awaited after the unmount. What is
 * mounted is read afresh from /proc each time, not remembered.
 */
#include "helpers/SweepTools.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Platform/ProcessRunner.h"

namespace vcsweep {

// Blocks until the tool ends or the limit passes; an empty argv throws from at(0).
ToolRun runTool(const std::vector<std::string>& argv, std::chrono::seconds limit) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C.UTF-8"};
  spec.timeout = limit;
  spec.maxOutputBytes = size_t{512} << 20;  // icat of the largest file
  vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  ToolRun run;
  // An exit status counts only if the tool ended by itself; a signal or a timeout gives -1, so
  // ok() is false.
  run.status = r.started && !r.endedByRunner() && r.termSignal == 0 ? r.exitStatus : -1;
  run.out = std::move(r.out);
  run.err = r.err + r.startError;
  return run;
}

std::string lastLine(const ToolRun& run) {
  // A tool's complaint goes to its standard error, after any listing.
  const std::string& text = run.err.find_first_not_of("\n ") != std::string::npos ? run.err : run.out;
  const size_t end = text.find_last_not_of("\n ");
  if (end == std::string::npos) return "exit " + std::to_string(run.status);
  // For "a\nb\n" end is 2 and newline 1, which leaves "b".
  const size_t newline = text.rfind('\n', end);
  const size_t begin = newline == std::string::npos ? 0 : newline + 1;
  return text.substr(begin, end - begin + 1);
}

bool fuseAvailable() { return ::geteuid() == 0 && ::access("/dev/fuse", R_OK | W_OK) == 0; }

SweepLoop::SweepLoop(const std::string& image, uint32_t sectorSize, bool readOnly) {
  std::vector<std::string> argv = {"losetup", "-f", "--show", "--sector-size", std::to_string(sectorSize)};
  if (readOnly) argv.push_back("-r");
  argv.push_back(image);
  // Runs in parallel may reach for the same free device; losetup then fails.
  for (int attempt = 0; attempt < 20 && path_.empty(); ++attempt) {
    // Any failure is tried again, a lasting one such as a missing image too, with pauses growing
    // from 0.1 s; after 20 tries path_ stays empty.
    const ToolRun r = runTool(argv);
    if (r.ok()) {
      path_ = r.out.substr(0, r.out.find('\n'));
    } else {
      ::usleep(100000 + 50000 * attempt);
    }
  }
}

bool SweepLoop::detach() {
  if (path_.empty()) return true;
  bool ok = false;
  for (int attempt = 0; attempt < 20 && !ok; ++attempt) {
    ok = runTool({"losetup", "-d", path_}).ok();
    if (!ok) ::usleep(100000);
  }
  // Cleared after a failure too, so a later call, the destructor's included, returns true without
  // trying again.
  path_.clear();
  return ok;
}

DriverMount::DriverMount(const std::vector<std::string>& argv, std::string at) : at_(std::move(at)) {
  std::error_code ec;
  std::filesystem::create_directories(at_, ec);
  // Filled before the fork, so the child has nothing to allocate before execvp; the pointers
  // borrow from argv, which outlives their use.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  // Until the folder is mounted, or the driver gave up.
  for (int i = 0; i < 400 && !mounted(); ++i) {
    int status = 0;
    // Covers a failed fork and a driver that has exited, which waitpid reaps here. With pid_ at
    // -1, unmount() cannot signal a process that later gets the same number. A driver still
    // running unmounted after 400 rounds of 25 ms keeps its pid_, and unmount() ends it.
    if (pid_ < 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    ::usleep(25000);
  }
}

bool DriverMount::mounted() const {
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  // The blanks on both sides keep /mnt/a from matching /mnt/ab; at_ must be spelt as the kernel
  // lists it.
  while (std::getline(mounts, line))
    if (line.find(" " + at_ + " ") != std::string::npos) return true;
  return false;
}

bool DriverMount::unmount(std::chrono::milliseconds driverEnds) {
  if (pid_ <= 0) return true;
  heldBy_.clear();
  bool clean = !mounted();
  // Read before umount, which removes the entry that mountHolders() needs the number from.
  const std::string volume = clean ? std::string() : mountedNumber(at_);
  if (clean) ::kill(pid_, SIGTERM);  // it never mounted
  // A reader that just closed its last file may keep the folder busy a moment.
  for (int attempt = 0; attempt < 50 && !clean; ++attempt) {
    clean = runTool({"umount", at_}).ok();
    if (!clean) ::usleep(100000);
  }
  if (!clean) {
    runTool({"umount", "-l", at_});
    ::kill(pid_, SIGTERM);
  }
  // The driver ends once the volume is mounted nowhere, in no namespace.
  const auto end = std::chrono::steady_clock::now() + driverEnds;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) ::usleep(5000);
  // waitpid gives 0 only while the driver still runs, so this is the deadline passing.
  if (done == 0) {
    heldBy_ = mountHolders(volume);
    std::fprintf(stderr, "the driver of %s did not end within %lld ms of its unmount%s\n", at_.c_str(),
                 static_cast<long long>(driverEnds.count()),
                 heldBy_.empty() ? "" : ("; its volume is still mounted by " + heldBy_).c_str());
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  // Makes the destructor's call, or any second one, return at once.
  pid_ = -1;
  return clean && done != 0;
}

std::string mountedNumber(const std::string& at) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string found;
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string id, parent, number, root, point;
    // With at "/tmp/v", the line "41 28 0:52 / /tmp/v rw" gives "0:52".
    if (fields >> id >> parent >> number >> root >> point && point == at) found = number;  // the uppermost
  }
  return found;
}

std::string mountHolders(const std::string& number) {
  std::set<std::string> namespaces;
  std::string holders;
  std::error_code ec;
  for (auto e = std::filesystem::directory_iterator("/proc", ec); !ec && e != std::filesystem::directory_iterator();
       e.increment(ec)) {
    const std::string pid = e->path().filename().string();
    // Folders in /proc with all-digit names are processes; an empty number skips them all and
    // yields no holders.
    if (number.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link;
    const std::string space = std::filesystem::read_symlink(e->path() / "ns" / "mnt", link).string();
    // A process may end during the walk, and its link then fails to read.
    if (link || namespaces.count(space)) continue;
    std::ifstream mounts(e->path() / "mountinfo");
    bool holds = false;
    for (std::string line; !holds && std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string id, parent, device;
      holds = fields >> id >> parent >> device && device == number;
    }
    if (!holds) continue;
    // Noted only after a hit, so a process whose mounts could not be read does not hide others of
    // its namespace.
    namespaces.insert(space);
    std::ifstream comm(e->path() / "comm");
    std::string name;
    std::getline(comm, name);
    holders += (holders.empty() ? "" : ", ") + ("pid " + pid + " (" + name + ")");
  }
  return holders;
}

void releaseBelow(const std::string& folder) {
  // The slash keeps /tmp/run1 from taking in /tmp/run10; a mount on the folder itself is left
  // alone.
  const std::string prefix = folder + "/";
  std::ifstream mounts("/proc/self/mounts");
  std::vector<std::string> points;
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string device, point;
    fields >> device >> point;
    if (point.rfind(prefix, 0) == 0) points.push_back(point);
  }
  // Later mounts are listed last, so going backwards takes a nested mount before the one it lies
  // on. Loop devices follow, once the mounts that may use them are gone.
  for (auto it = points.rbegin(); it != points.rend(); ++it) runTool({"umount", "-l", *it});
  const ToolRun loops = runTool({"losetup", "-l", "-n", "-O", "NAME,BACK-FILE"});
  std::istringstream lines(loops.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, backing;
    fields >> device >> backing;
    if (backing.rfind(prefix, 0) == 0) runTool({"losetup", "-d", device});
  }
}

}  // namespace vcsweep
