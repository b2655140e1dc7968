// What root does on a machine folder a user owns. The test runs as root (as
// CI does); the user's side is uid 65534, reached with setpriv. Each row is a
// trick that user plays before (or while) root acts; afterwards a file only
// root may touch, outside the machine, must be unchanged and no file may have
// appeared beside it.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <functional>
#include <sstream>
#include <future>
#include <thread>

#include "FuncLayer/LibDiskHealth/SmartDriverSetup.h"
#include "LibBitLocker/BitLockerFixtures.h"
#include "Platform/DeviceHolds.h"
#include "Platform/DeviceNodes.h"
#include "Platform/FolderFd.h"
#include "Platform/HostAttachments.h"
#include "Platform/MachineFolder.h"
#include "Platform/PrivateMounts.h"
#include "Platform/RootRecord.h"
#include "Platform/RootState.h"
#include "Platform/SessionSlots.h"
#include "mac_ntfs/app/NfsProtocol.h"
#include "mac_ntfs/app/ntfs_server.h"
#include "mac_ntfs/nfsapp/AppLogs.h"
#include "mac_ntfs/nfsapp/ServedVolume.h"
#include "Platform/Paths.h"
#include "Platform/PrivilegedLauncher.h"
#include "Platform/SystemTools.h"
#include "support/MacsimMachine.h"
#include "support/NfsShare.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "helpers/SweepTools.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr uid_t kUser = 65534;
constexpr char kUserText[] = "65534";
constexpr char kVictimText[] = "only root writes this\n";

vc::ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {});

// A loop device over `image` (at `node` when one is named; set up with
// losetup's `options`), gone with the object; empty when the host lends
// none (the rows that need one then skip it).
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, const std::string& node = {}, Args options = {}) {
    if (!node.empty()) {
      if (runProgram("/usr/sbin/losetup", {node, image}).ok()) path_ = node;
      return;
    }
    options.insert(options.begin(), {"--find", "--show"});
    options.push_back(image);
    auto r = runProgram("/usr/sbin/losetup", options);
    if (r.ok() && r.out.rfind("/dev/loop", 0) == 0) path_ = r.out.substr(0, r.out.find('\n'));
  }
  ~LoopDevice() {
    if (!path_.empty()) runProgram("/usr/sbin/losetup", {"--detach", path_});
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The folder `upper` seen through an overlay on `merged` (made, with its
// empty lower folder and its work folder beside it), unmounted with the
// object; not mounted when the host lends no overlay.
class Overlay {
 public:
  Overlay(const std::string& upper, const std::string& merged) : merged_(merged) {
    const std::string lower = merged + ".lower", work = merged + ".work";
    for (const std::string& folder : {lower, work, merged}) ::mkdir(folder.c_str(), 0755);
    mounted_ = runProgram("/bin/mount", {"-t", "overlay", "overlay", "-o",
                                         "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work, merged})
                   .ok();
  }
  ~Overlay() {
    if (mounted_) runProgram("/bin/umount", {"-l", merged_});
  }
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string merged_;
  bool mounted_ = false;
};

vc::ProcessResult runProgram(const std::string& program, const Args& args, const Args& env) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.extraEnv = env;
  spec.timeout = std::chrono::minutes(2);
  return vc::ProcessRunner::shared().run(spec);
}

std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A block device's number, "major:minor".
std::string numberOf(const std::string& device) {
  struct stat st {};
  EXPECT_EQ(::stat(device.c_str(), &st), 0) << device;
  return std::to_string(::major(st.st_rdev)) + ":" + std::to_string(::minor(st.st_rdev));
}

// A mount request for `partition`, to be mounted on `mountPoint`.
nfsproto::MessageMount mountMessage(const std::string& partition, const std::string& mountPoint) {
  nfsproto::MessageMount m{};
  m.type = nfsproto::kMount;
  m.port = 20490;
  nfsproto::copyField(m.partition, sizeof m.partition, partition);
  nfsproto::copyField(m.mount_point, sizeof m.mount_point, mountPoint);
  return m;
}

// A program run with `args` and this process's environment plus `env`,
// its output dropped.
class Spawned {
 public:
  // `err`: its standard error (none: /dev/null too).
  Spawned(const std::string& program, const Args& args, const Args& env, int err = -1) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      if (std::none_of(env.begin(), env.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; })) {
        environment.push_back(entry);
      }
    }
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    for (auto& e : environment) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(fd == 2 && err >= 0 ? err : null, fd);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  ~Spawned() { wait(); }
  // Not ended yet (an ended one is reaped by wait()).
  bool running() const {
    siginfo_t info{};
    return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }
  pid_t pid() const { return pid_; }
  // The minor page faults wait4 reports for the program (its waited-for
  // children included); one still running after `limit` is killed.
  long wait(std::chrono::seconds limit = std::chrono::minutes(3)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      rusage usage{};
      int status = 0;
      const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        faults_ = usage.ru_minflt;
        maxResident_ = usage.ru_maxrss;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        pid_ = -1;
        break;
      }
      if (std::chrono::steady_clock::now() > end) ::kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return faults_;
  }
  // Whether it ended within `limit` (reaped then); its exit status after.
  bool endsWithin(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (running()) return false;
    wait();
    return true;
  }
  int status() const { return status_; }
  // Once it ended: the most memory it (or a child it waited for) had resident, in KiB.
  long maxResidentKiB() const { return maxResident_; }

 private:
  pid_t pid_ = -1;
  long faults_ = -1, maxResident_ = -1;
  int status_ = -1;
};

// A pipe whose lock a process of the user's holds: it sleeps in splice()
// from an idle socket into the pipe until let go. Who writes into the pipe
// meanwhile sleeps in the kernel, whatever signal it gets.
class LockedPipe {
 public:
  LockedPipe() {
    int ends[2], idle[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, idle), 0);
    read_.reset(ends[0]);
    write_.reset(ends[1]);
    idle_.reset(idle[1]);
    holder_ = ::fork();
    if (holder_ == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
      ::splice(idle[0], nullptr, ends[1], nullptr, 4096, 0);
      ::_exit(0);
    }
    ::close(idle[0]);
    // Asleep in splice() now: the pipe's lock is held.
    const std::string call = "/proc/" + std::to_string(holder_) + "/syscall";
    for (int i = 0; i < 3000 && vctest::readFile(call).rfind(std::to_string(SYS_splice) + " ", 0) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(vctest::readFile(call).rfind(std::to_string(SYS_splice) + " ", 0), 0u) << "the holder is not in splice()";
  }
  ~LockedPipe() { letGo(); }
  LockedPipe(const LockedPipe&) = delete;
  LockedPipe& operator=(const LockedPipe&) = delete;
  int writeEnd() const { return write_.get(); }
  // Lets the pipe go: what its writers wrote into it within a few seconds
  // (the holder's byte first).
  std::string letGo() {
    if (holder_ <= 0) return {};
    ::send(idle_.get(), "x", 1, MSG_NOSIGNAL);
    ::waitpid(holder_, nullptr, 0);
    holder_ = -1;
    write_.reset();
    std::string bytes;
    pollfd p{read_.get(), POLLIN, 0};
    char buffer[4096];
    for (ssize_t n = 1; n > 0 && ::poll(&p, 1, 5000) == 1;) {
      n = ::read(read_.get(), buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }

 private:
  vc::UniqueFd read_, write_, idle_;
  pid_t holder_ = -1;
};

// A program an administrator starts from a terminal: in a session of its
// own whose controlling terminal, and standard streams, are a new
// pseudo-terminal. What it writes there is read all along.
class OnTerminal {
 public:
  OnTerminal(const std::string& program, const Args& args) {
    master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    EXPECT_TRUE(master_ && ::grantpt(master_.get()) == 0 && ::unlockpt(master_.get()) == 0);
    terminal_ = master_ ? ::ptsname(master_.get()) : "";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int tty = ::open(terminal_.c_str(), O_RDWR);  // the session's controlling terminal
      for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    reader_ = std::thread([this] {
      char buffer[4096];
      pollfd p{master_.get(), POLLIN, 0};
      while (!stop_ && ::poll(&p, 1, 50) >= 0) {
        const ssize_t n = (p.revents & (POLLIN | POLLHUP)) ? ::read(master_.get(), buffer, sizeof buffer) : 0;
        if (n > 0) shown_.append(buffer, static_cast<size_t>(n));
        if (n < 0) break;
      }
    });
  }
  ~OnTerminal() { wait(); }
  pid_t pid() const { return pid_; }
  const std::string& terminal() const { return terminal_; }
  // Its exit status once it ended; what it wrote on the terminal.
  int wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (reader_.joinable()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stop_ = true;
      reader_.join();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& shown() const { return shown_; }

 private:
  vc::UniqueFd master_;
  std::string terminal_, shown_;
  pid_t pid_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// What a process has of terminals: the controlling terminal's number in
// its stat (0: none), its session, and where each open descriptor leads.
struct TerminalView {
  long tty = -1;
  pid_t session = -1;
  std::vector<std::string> descriptors;
};
TerminalView terminalOf(pid_t pid) {
  TerminalView view;
  const std::string text = vctest::readFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(std::min(text.size(), text.rfind(')') + 1)));
  std::string state;
  long parent = 0, group = 0;
  fields >> state >> parent >> group >> view.session >> view.tty;
  std::error_code ec;
  for (auto fd = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec); !ec && fd != fs::directory_iterator();
       fd.increment(ec)) {
    view.descriptors.push_back(fs::read_symlink(fd->path(), ec).string());
  }
  return view;
}

// The build's programs where the user may run them, as an installed copy
// is: the checkout may lie in a folder only its owner can enter (what
// mktemp -d makes, a home folder of mode 0700). macsim with its tools'
// links, and the NFS app, which finds beside it the macsim it has the user
// probe an image with. Copied once for the test's run; gone at its end.
class ReachableBuild {
 public:
  static const ReachableBuild& shared() {
    static const ReachableBuild copy;
    return copy;
  }
  // The copy of the build's program `name` (macsim, NFSServer).
  std::string program(const std::string& name) const { return folder_ + "/bin/" + name; }
  ~ReachableBuild() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

 private:
  ReachableBuild() {
    char folder[] = "/tmp/vc-build-XXXXXX";
    if (!::mkdtemp(folder)) {
      ADD_FAILURE() << "no folder for the build's programs: " << std::strerror(errno);
      return;
    }
    folder_ = folder;
    ::chmod(folder, 0755);
    const fs::path bin = folder_ + "/bin", tools = folder_ + "/macsim-bin", built = VC_BIN_DIR;
    std::error_code ec;
    fs::create_directories(bin, ec);
    fs::create_directories(tools, ec);
    for (const char* name : {"macsim", "NFSServer"}) {
      fs::copy_file(built / name, bin / name, ec);
      EXPECT_FALSE(ec) << name << ": " << ec.message();
    }
    for (const auto& link : fs::directory_iterator(built.parent_path() / "macsim-bin", ec)) {
      fs::create_symlink(fs::read_symlink(link.path()), tools / link.path().filename(), ec);
    }
    for (const auto& e : fs::recursive_directory_iterator(folder_, ec)) ::chmod(e.path().c_str(), 0755);
  }
  std::string folder_;
};

// The NFS app as the user's NTFS server has it raised through pkexec: the
// server's socket is one the user (`user`) listens on, the app gets the
// machine folder `machine` and talks only to that user.
class RaisedNfsApp {
 public:
  RaisedNfsApp(const std::string& socketPath, const std::string& machine, uid_t user = kUser) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The socket's peer is whoever listens on it: the user.
    const pid_t listening = ::fork();
    if (listening == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(1);
      ::_exit(::listen(listener_, 1) == 0 ? 0 : 1);
    }
    int status = -1;
    ::waitpid(listening, &status, 0);
    EXPECT_EQ(status, 0);
    app_ = std::make_unique<Spawned>(ReachableBuild::shared().program("NFSServer"), Args{"7", "1", machine},
                                     Args{std::string(nfsproto::kSocketVariable) + "=" + socketPath,
                                          "PKEXEC_UID=" + std::to_string(user)});
    // However long a loaded machine takes: until the app connects or ends.
    pollfd p{listener_, POLLIN, 0};
    while (connection_ < 0 && app_->running()) {
      if (::poll(&p, 1, 100) == 1) connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    EXPECT_GE(connection_, 0) << "the app did not connect";
  }
  // The app ends once its server is gone.
  ~RaisedNfsApp() { finish(); }
  // Ends the server's side and waits for the app: the page faults that
  // wait4 reports for it.
  long finish() {
    if (connection_ >= 0) ::close(connection_);
    if (listener_ >= 0) ::close(listener_);
    connection_ = listener_ = -1;
    return app_->wait();
  }
  RaisedNfsApp(const RaisedNfsApp&) = delete;
  RaisedNfsApp& operator=(const RaisedNfsApp&) = delete;
  // The server's side hangs up, as the server does after a failure.
  void hangUp() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

  // Once it ended: the most memory it had resident, in KiB.
  long maxResidentKiB() const { return app_->maxResidentKiB(); }

  bool send(const nfsproto::MessageMount& message) {
    return nfsproto::writeAll(connection_, &message, sizeof message, std::chrono::seconds(5));
  }
  bool running() const { return app_->running(); }
  // The app's process (the peer of its connection).
  pid_t pid() const {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(connection_, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 ? peer.pid : -1;
  }
  // The code of the app's mount result; -1 when none came within `limit`.
  int reply(std::chrono::seconds limit) {
    nfsproto::MessageReply r{};
    return nfsproto::readExact(connection_, &r, sizeof r, limit) ? r.code : -1;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  std::unique_ptr<Spawned> app_;
};

// Every process `pid` started that still runs, and theirs.
std::vector<pid_t> descendantsOf(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::istringstream children(vctest::readFile(task.path() / "children"));
    for (pid_t child; children >> child;) {
      found.push_back(child);
      for (const pid_t below : descendantsOf(child)) found.push_back(below);
    }
  }
  return found;
}

// A process's state letter ('Z': ended, not yet reaped); 0 when it is gone.
char processState(pid_t pid) {
  const std::string text = vctest::readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}
// It ended: gone, or left for its parent to reap (the test, for one whose
// own parent ended first).
bool ended(pid_t pid) {
  const char state = processState(pid);
  return state == 0 || state == 'Z';
}

long median(std::vector<long> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The network namespace a process lives in ("net:[N]").
std::string netOf(pid_t pid) {
  char buffer[64] = {};
  const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The group ids in a "Gid:" line and a "Groups:" line of a process's
// status, as sets.
struct GroupIds {
  std::set<gid_t> gid, groups;
};
GroupIds groupIdsIn(const std::string& status) {
  GroupIds ids;
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    std::set<gid_t>* into = line.rfind("Gid:", 0) == 0 ? &ids.gid : line.rfind("Groups:", 0) == 0 ? &ids.groups : nullptr;
    if (!into) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (gid_t g; words >> g;) into->insert(g);
  }
  return ids;
}

// The user's own groups, as the user database gives them.
std::set<gid_t> groupsOfTheUser() {
  std::istringstream words(runProgram("/usr/bin/id", {"-G", kUserText}).out);
  std::set<gid_t> groups;
  for (gid_t g; words >> g;) groups.insert(g);
  return groups;
}

// The parent `pid` has now; -1 when it is gone.
pid_t parentOf(pid_t pid) {
  const std::string text = vctest::readFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(std::min(text.size(), text.rfind(')') + 1)));
  std::string state;
  pid_t parent = -1;
  return fields >> state >> parent ? parent : -1;
}

// A process of this run: one the test started, or one of theirs. Other runs
// of these tests and the machine's users have processes of the same names,
// users and mounts. The test adopts what its processes leave behind
// (PrivilegedActions::SetUp), so a process whose parent ended is still
// this run's.
bool ofThisRun(pid_t pid) {
  const pid_t self = ::getpid();
  // An ancestor that ended during the walk left its children to the test: walk again.
  for (int walk = 0; walk < 3; ++walk) {
    bool lost = false;
    pid_t up = parentOf(pid);
    for (int depth = 0; up > 1 && up != self && !lost && depth < 256; ++depth) {
      const pid_t next = parentOf(up);
      lost = next < 0;
      if (!lost) up = next;
    }
    if (up == self) return true;
    if (!lost) return false;
  }
  return false;
}

// This run's processes, each with its /proc folder.
std::vector<std::pair<pid_t, fs::path>> processesOfThisRun() {
  std::vector<std::pair<pid_t, fs::path>> found;
  std::error_code ec;
  for (auto e = fs::directory_iterator("/proc", ec); !ec && e != fs::directory_iterator(); e.increment(ec)) {
    const std::string name = e->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stoi(name));
    if (ofThisRun(pid)) found.emplace_back(pid, e->path());
  }
  return found;
}

// This run's processes whose real user is `uid` and whose command line holds every one of `words`.
std::vector<pid_t> processesOf(uid_t uid, const Args& words = {}) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (auto e = fs::directory_iterator("/proc", ec); !ec && e != fs::directory_iterator(); e.increment(ec)) {
    const std::string name = e->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(e->path() / "status");
    std::string line, command = vctest::readFile(e->path() / "cmdline");
    while (std::getline(status, line) && line.rfind("Uid:", 0) != 0) {
    }
    std::istringstream ids(line.size() > 4 ? line.substr(4) : std::string());
    uid_t real = 0;
    if (!(ids >> real) || real != uid) continue;
    const pid_t pid = static_cast<pid_t>(std::stoi(name));
    if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return command.find(w) != std::string::npos; }) &&
        ofThisRun(pid)) {
      found.push_back(pid);
    }
  }
  return found;
}

// This run's processes holding `device` open.
std::vector<pid_t> holdersOf(const std::string& device) {
  std::vector<pid_t> found;
  for (const auto& [pid, folder] : processesOfThisRun()) {
    std::error_code ec;
    for (auto fd = fs::directory_iterator(folder / "fd", ec); !ec && fd != fs::directory_iterator(); fd.increment(ec)) {
      if (fs::read_symlink(fd->path(), ec) == device) found.push_back(pid);
    }
  }
  return found;
}

// The process called `name` among those `pid` started (and theirs); -1 when none is.
pid_t startedNamed(pid_t pid, const std::string& name) {
  for (const pid_t p : descendantsOf(pid)) {
    std::string comm = vctest::readFile("/proc/" + std::to_string(p) + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return p;
  }
  return -1;
}

std::string commOf(pid_t pid) {
  std::string comm = vctest::readFile("/proc/" + std::to_string(pid) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// How many PID namespaces a process has a pid in ("NSpid:"): 2 for one
// that lives in a namespace of its own below the test's.
size_t pidDepthOf(pid_t pid) {
  const std::string status = vctest::readFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("NSpid:");
  std::istringstream ids(at == std::string::npos ? std::string() : status.substr(at + 6, status.find('\n', at) - at - 6));
  size_t depth = 0;
  for (std::string id; ids >> id;) ++depth;
  return depth;
}

// The NFS app's processes right below its first one: its pid 1 (the first
// process of its own PID namespace) and the server of its volume window.
struct AppProcesses {
  pid_t init = -1, window = -1;
};
AppProcesses appProcessesOf(pid_t first) {
  AppProcesses found;
  std::istringstream children(vctest::readFile("/proc/" + std::to_string(first) + "/task/" + std::to_string(first) + "/children"));
  for (pid_t child; children >> child;) (pidDepthOf(child) > 1 ? found.init : found.window) = child;
  return found;
}

// The first process below `app` that `is` picks out, SIGKILLed the moment
// it shows: the tree is looked at without a pause in between. -1 when none
// showed within `limit` or the app ended first.
pid_t killedAsItStarts(pid_t app, const std::function<bool(pid_t)>& is, std::chrono::seconds limit) {
  for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end && !ended(app);) {
    for (const pid_t p : descendantsOf(app)) {
      if (is(p)) {
        ::kill(p, SIGKILL);
        return p;
      }
    }
  }
  return -1;
}

// A volume of 16 MiB on a loop device that the host (the test's own mounts)
// mounts at `folder`: exFAT through exfat-fuse, or ext4 by the kernel.
// Unmounted, and its loop device let go, with the object.
class HostStick {
 public:
  HostStick(const std::string& image, bool fuse, std::string folder) : fuse_(fuse), folder_(std::move(folder)) {
    vctest::writeFile(image, "");
    EXPECT_EQ(::truncate(image.c_str(), 16 << 20), 0);
    loop_ = std::make_unique<LoopDevice>(image);
    if (loop_->path().empty()) return;
    EXPECT_TRUE(runProgram(fuse ? "/usr/sbin/mkfs.exfat" : "/usr/sbin/mkfs.ext4",
                           fuse ? Args{loop_->path()} : Args{"-q", "-F", loop_->path()})
                    .ok());
    fs::create_directories(folder_);
  }
  ~HostStick() {
    driver_.reset();
    if (!vcsweep::mountedNumber(folder_).empty()) runProgram("/usr/bin/umount", {"-l", folder_});
  }
  HostStick(const HostStick&) = delete;
  HostStick& operator=(const HostStick&) = delete;
  bool made() const { return !loop_->path().empty(); }
  bool mount() {
    if (fuse_) driver_ = std::make_unique<vcsweep::DriverMount>(Args{"mount.exfat-fuse", "-d", loop_->path(), folder_}, folder_);
    else EXPECT_TRUE(runProgram("/usr/bin/mount", {"-t", "ext4", loop_->path(), folder_}).ok());
    return !vcsweep::mountedNumber(folder_).empty();
  }
  // Unmounted by the host: whether its driver (a FUSE one) ended and its
  // device opened exclusively within `limit` of the unmount; else `why`
  // says what still held it.
  bool letGoWithin(std::chrono::milliseconds limit, std::string* why) {
    const std::string number = vcsweep::mountedNumber(folder_);
    if (fuse_ && !driver_->unmount(limit)) {
      *why = "exfat-fuse did not end" + (driver_->heldBy().empty() ? "" : ": its volume is still mounted by " + driver_->heldBy());
      return false;
    }
    if (!fuse_ && !runProgram("/usr/bin/umount", {folder_}).ok()) {
      *why = "the host cannot unmount it";
      return false;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const vc::UniqueFd alone(::open(loop_->path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
      if (alone) return true;
      if (std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(5ms);
    }
    const std::string holders = vcsweep::mountHolders(number);
    *why = loop_->path() + " does not open exclusively" + (holders.empty() ? "" : ": its volume is still mounted by " + holders);
    return false;
  }

 private:
  bool fuse_;
  std::string folder_;
  std::unique_ptr<LoopDevice> loop_;
  std::unique_ptr<vcsweep::DriverMount> driver_;
};

// In the test's own mount namespace, users may mount FUSE file systems and
// let others in (allow_other), as the administrator of a desktop may allow:
// /dev/fuse open to all, and "user_allow_other" in /etc/fuse.conf, each a
// file of the test's bound over the host's, while the object lives.
class UsersMayMountFuse {
 public:
  explicit UsersMayMountFuse(const std::string& folder) {
    const std::string node = folder + "/fuse-node", conf = folder + "/fuse.conf";
    struct stat fuse {};
    if (::stat("/dev/fuse", &fuse) != 0 || ::mknod(node.c_str(), S_IFCHR | 0666, fuse.st_rdev) != 0 ||
        ::chmod(node.c_str(), 0666) != 0) {
      return;
    }
    vctest::writeFile(conf, "user_allow_other\n");
    for (const auto& [mine, system] : {std::pair<std::string, std::string>{node, "/dev/fuse"}, {conf, "/etc/fuse.conf"}}) {
      if (::mount(mine.c_str(), system.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
      bound_.push_back(system);
    }
  }
  ~UsersMayMountFuse() {
    for (auto it = bound_.rbegin(); it != bound_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }
  UsersMayMountFuse(const UsersMayMountFuse&) = delete;
  UsersMayMountFuse& operator=(const UsersMayMountFuse&) = delete;
  bool ok() const { return bound_.size() == 2; }

 private:
  std::vector<std::string> bound_;
};

// `source` seen again at `at` through a passthrough FUSE file system
// (bindfs, in the foreground) whose driver the user `uid` runs (0: root),
// letting others in when `others`. stop() keeps its driver from answering
// anything until the object goes.
class PassthroughFuse {
 public:
  PassthroughFuse(const std::string& source, const std::string& at, uid_t uid, bool others) : at_(at) {
    fs::create_directories(at);
    EXPECT_EQ(::chown(at.c_str(), uid, uid), 0);
    Args argv;
    if (uid != 0) {
      const std::string id = std::to_string(uid);
      argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    }
    // bindfs lets others in unless told not to.
    argv.insert(argv.end(), {"/usr/bin/bindfs", "-f"});
    if (!others) argv.push_back("--no-allow-other");
    argv.insert(argv.end(), {source, at});
    driver_ = std::make_unique<Spawned>(argv.front(), Args(argv.begin() + 1, argv.end()), Args{});
    for (int i = 0; i < 1000 && driver_->running() && !mounted(); ++i) std::this_thread::sleep_for(10ms);
  }
  ~PassthroughFuse() {
    ::kill(driver_->pid(), SIGCONT);
    // The kernel's unmount asks the driver nothing, whoever's it is.
    if (mounted()) ::umount2(at_.c_str(), MNT_DETACH);
    if (!driver_->endsWithin(10s)) ::kill(driver_->pid(), SIGKILL);
  }
  PassthroughFuse(const PassthroughFuse&) = delete;
  PassthroughFuse& operator=(const PassthroughFuse&) = delete;
  bool mounted() const { return !vcsweep::mountedNumber(at_).empty(); }
  void stop() { ::kill(driver_->pid(), SIGSTOP); }

 private:
  std::string at_;
  std::unique_ptr<Spawned> driver_;
};

// A tmpfs mounted at the end of a way of folders longer than PATH_MAX,
// made and taken down through descriptors, since no path reaches it.
class MountPastPathMax {
 public:
  explicit MountPastPathMax(const std::string& folder) {
    const std::string name(200, 'd');
    way_.emplace_back(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (size_t length = folder.size(); length <= PATH_MAX + name.size(); length += name.size() + 1) {
      if (::mkdirat(way_.back().get(), name.c_str(), 0755) != 0) return;
      way_.emplace_back(::openat(way_.back().get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!way_.back()) return;
    }
    mounted_ = ::mount("tmpfs", procPath().c_str(), "tmpfs", 0, nullptr) == 0;
  }
  ~MountPastPathMax() {
    if (mounted_) ::umount2(procPath().c_str(), MNT_DETACH);
    while (way_.size() > 1) {
      way_.pop_back();
      ::unlinkat(way_.back().get(), std::string(200, 'd').c_str(), AT_REMOVEDIR);
    }
  }
  MountPastPathMax(const MountPastPathMax&) = delete;
  MountPastPathMax& operator=(const MountPastPathMax&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string procPath() const { return "/proc/self/fd/" + std::to_string(way_.back().get()); }
  std::vector<vc::UniqueFd> way_;
  bool mounted_ = false;
};

// `count` tmpfs mounts stacked on the folder `at`.
class StackedMounts {
 public:
  StackedMounts(const std::string& at, int count) : at_(at) {
    fs::create_directories(at);
    while (count_ < count && ::mount("tmpfs", at.c_str(), "tmpfs", 0, nullptr) == 0) ++count_;
  }
  ~StackedMounts() {
    while (count_-- > 0) ::umount2(at_.c_str(), MNT_DETACH);
  }
  StackedMounts(const StackedMounts&) = delete;
  StackedMounts& operator=(const StackedMounts&) = delete;
  int count() const { return count_; }

 private:
  std::string at_;
  int count_ = 0;
};

// A tmpfs at `folder`/way/inner/mount while, over and over, the folder
// "way" trades places with a link to "/" until the object goes.
class SwappedWay {
 public:
  explicit SwappedWay(const std::string& folder) : way_(folder + "/way"), link_(folder + "/link") {
    point_ = way_ + "/inner/mount";
    fs::create_directories(point_);
    std::error_code ec;
    fs::create_directory_symlink("/", link_, ec);
    if (ec || ::mount("tmpfs", point_.c_str(), "tmpfs", 0, nullptr) != 0) return;
    mounted_ = true;
    swapper_ = std::thread([this] {
      while (!stop_) {
        if (::renameat2(AT_FDCWD, way_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
      }
    });
  }
  ~SwappedWay() {
    stop_ = true;
    if (swapper_.joinable()) swapper_.join();
    if (swaps_ % 2) ::renameat2(AT_FDCWD, way_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
  }
  SwappedWay(const SwappedWay&) = delete;
  SwappedWay& operator=(const SwappedWay&) = delete;
  bool mounted() const { return mounted_; }
  long swaps() const { return swaps_; }

 private:
  std::string way_, link_, point_;
  bool mounted_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread swapper_;
};

// The optional field `tag` ("shared:", "master:") of the mount at `point`
// in the mountinfo `text`: its peer group, or "".
std::string propagationOf(const std::string& text, const std::string& point, const std::string& tag) {
  std::istringstream lines(text);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string id, parent, number, root, at, options, field;
    if (!(fields >> id >> parent >> number >> root >> at >> options) || at != point) continue;
    found.clear();  // the uppermost counts
    while (fields >> field && field != "-") {
      if (field.rfind(tag, 0) == 0) found = field.substr(tag.size());
    }
  }
  return found;
}

// A process of the user's that holds the lock of `lockFile` (flock(1),
// which starts its sleep once it holds it) from the constructor's return
// until the object goes; the sleep goes with it.
class UserHoldsLock {
 public:
  explicit UserHoldsLock(const std::string& lockFile)
      : flock_("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "/usr/bin/flock", "-o", lockFile,
                                    "/bin/sleep", "infinity"},
               {}) {
    for (int i = 0; i < 3000 && flock_.running() && (sleep_ = startedNamed(flock_.pid(), "sleep")) < 0; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(sleep_, 0) << "the user's process did not take the lock of " << lockFile;
  }
  ~UserHoldsLock() {
    if (sleep_ > 0) ::kill(sleep_, SIGKILL);
    if (flock_.running()) ::kill(flock_.pid(), SIGKILL);
  }
  UserHoldsLock(const UserHoldsLock&) = delete;
  UserHoldsLock& operator=(const UserHoldsLock&) = delete;

 private:
  Spawned flock_;
  pid_t sleep_ = -1;
};

// Public: the rows are lambdas that act on the fixture.
class PrivilegedActions : public ::testing::Test {
 public:
  void SetUp() override {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    // What the test's processes leave behind comes to the test, not to the
    // machine's first process: it stays among this run's (ofThisRun).
    static const bool adopts = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    ASSERT_TRUE(adopts) << std::strerror(errno);
    // Folders the user can reach: TMPDIR may be private to root.
    char base[] = "/tmp/vc-privileged-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    base_ = base;
    ::chmod(base, 0755);
    rootOnly_ = base_ + "/root-only";
    ASSERT_EQ(::mkdir(rootOnly_.c_str(), 0700), 0);
    victim_ = rootOnly_ + "/victim";
    vctest::writeFile(victim_, kVictimText);
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp ? tmp : "";
    ::setenv("TMPDIR", base, 1);
    machine_ = std::make_unique<vctest::MacsimMachine>();
    ::setenv("TMPDIR", savedTmp_.c_str(), 1);
    root_ = fs::canonical(machine_->root()).string();
    for (fs::path p = root_; p != base_; p = p.parent_path()) ::chmod(p.c_str(), 0755);
    before_ = listing(rootOnly_);
  }

  void TearDown() override {
    leaveProductionFolders();
    machine_.reset();
    std::error_code ec;
    if (!base_.empty()) fs::remove_all(base_, ec);
  }

  // Root's folders where production keeps them, for the NFS app's rows: in
  // a mount namespace of the test's own (entered once, by the test's
  // thread: the threads and programs it starts from then on share it), /run
  // and /var/lib are folders of the test's and VOLCRAFT_ROOT_STATE is unset.
  // So root's programs keep their state in /run/volcraft and
  // /var/lib/volcraft, and the NFS app's own namespace, whose private /run
  // covers the first, meets them as it does on a real system. Pause points
  // stay the test's ($VOLCRAFT_TEST_PAUSES). The namespace's root is the
  // test's own (PrivateMounts), holding of the host's mounts only the
  // folders the test reads by path, so that it keeps no other run's volume
  // alive for as long as the test runs, and looks at none.
  bool useProductionFolders() {
    static std::string why;
    static const bool entered = [this] {
      if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("unshare: ") + std::strerror(errno);
        return false;
      }
      const std::string here = fs::current_path().string();
      std::vector<vc::PrivateMounts::Folder> used;
      for (const std::string& path : {std::string(VC_BIN_DIR), std::string(VC_MACSIM_BIN_DIR), std::string(VC_SOURCE_DIR),
                                      std::string(VC_SHARED_FIXTURES_DIR), savedTmp_, std::string("/tmp"), here,
                                      std::string("/dev/pts"), std::string("/dev/shm")}) {
        if (!path.empty()) used.push_back({path});
      }
      if (!vc::PrivateMounts::enterOwnRoot(used, &why)) return false;
      std::error_code ec;
      fs::create_directories("/var/lib", ec);
      if (ec || ::chdir(here.c_str()) != 0) {
        why = "the test's folders in its own root: " + (ec ? ec.message() : std::string(std::strerror(errno)));
        return false;
      }
      return true;
    }();
    if (!entered) {
      ADD_FAILURE() << "no mount namespace of the test's own: " << why;
      return false;
    }
    for (const auto& [folder, system] : {std::pair<std::string, std::string>{base_ + "/system-run", "/run"},
                                         {base_ + "/system-var-lib", "/var/lib"}}) {
      if (::mkdir(folder.c_str(), 0755) != 0 || ::mount(folder.c_str(), system.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        ADD_FAILURE() << system << " as a folder of the test's: " << std::strerror(errno);
        return false;
      }
      production_.push_back(system);
    }
    const std::string pauses = base_ + "/pauses";
    ::mkdir(pauses.c_str(), 0700);
    ::setenv(vc::RootState::kPauseVariable, pauses.c_str(), 1);
    ::unsetenv(vc::RootState::kTestVariable);
    EXPECT_EQ(vc::RootState::runningPath(kUser), "/run/volcraft/" + std::string(kUserText));
    return vc::RootState::testSetting().empty() && vc::RootState::pauseFolder() == pauses;
  }
  void leaveProductionFolders() {
    for (auto it = production_.rbegin(); it != production_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    production_.clear();
    ::unsetenv(vc::RootState::kPauseVariable);
  }

  // The machine becomes the user's.
  void handOver() const {
    ASSERT_TRUE(runProgram("/bin/chown", {"-R", std::string(kUserText) + ":" + kUserText, root_}).ok());
  }

  // The user's side: a shell line with its words as arguments.
  vc::ProcessResult userRuns(const std::string& script, const Args& words = {}) const {
    Args args = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "/bin/sh", "-c", script, "sh"};
    args.insert(args.end(), words.begin(), words.end());
    return runProgram("/usr/bin/setpriv", args);
  }
  void asUser(const std::string& script, const Args& words = {}) const {
    auto r = userRuns(script, words);
    ASSERT_TRUE(r.ok()) << script << ": " << r.err;
  }

  // The root side as pkexec starts it for that user (with whatever the user
  // managed to leave in its environment), in `cwd` when one is named.
  vc::ProcessResult asRoot(const std::string& tool, const Args& args, const std::string& cwd = {}) const {
    Args all = {"--machine", root_};
    if (!cwd.empty()) all.insert(all.end(), {"--cwd", cwd});
    all.push_back(tool);
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(std::string(VC_BIN_DIR) + "/macsim", all,
                      {"PKEXEC_UID=" + std::string(kUserText), "MACSIM_HOST_TOOLS_DIR=" + root_ + "/bin"});
  }

  // The same start, but the worker root drops to is the user's own program
  // and speaks to root's monitor itself (macsim-rogue-worker's ACTION).
  std::string rogueWorker(const Args& action) const {
    auto r = rogueRun(action);
    EXPECT_TRUE(r.ok()) << r.err;
    return r.out;
  }
  vc::ProcessResult rogueRun(const Args& action) const {
    Args all = {"--machine", root_};
    all.insert(all.end(), action.begin(), action.end());
    return runProgram(std::string(VC_BIN_DIR) + "/macsim-rogue-worker", all, {"PKEXEC_UID=" + std::string(kUserText)});
  }

  // A record-package request of a taken-over worker, held by root at
  // "package-read" (armed with "package-chunk") until `meanwhile` ran; true
  // when root read on afterwards (it reached "package-chunk").
  bool rootReadOnAfter(const std::function<void()>& meanwhile) const {
    arm("package-read");
    arm("package-chunk");
    auto run = std::async(std::launch::async, [&] { return rogueRun({"stream", "1048576", "1048576"}); });
    EXPECT_TRUE(reached("package-read")) << "root's monitor did not take the package";
    meanwhile();
    release("package-read");
    bool readOn = false;
    while (!readOn && run.wait_for(10ms) != std::future_status::ready) {
      readOn = ::access((pausePoint("package-chunk") + ".reached").c_str(), F_OK) == 0;
    }
    release("package-chunk");
    run.get();
    return readOn || ::access((pausePoint("package-chunk") + ".reached").c_str(), F_OK) == 0;
  }

  // `device` attached to the user's machine by an administrator; its disk.
  std::string attachHost(const std::string& device, const std::string& name) const {
    auto r = runProgram(std::string(VC_BIN_DIR) + "/macsim", {"attach", device, "--external", "--name", name, "--root", root_});
    EXPECT_TRUE(r.ok()) << r.err;
    return r.ok() ? r.out.substr(5, r.out.find('\n') - 5) : std::string();
  }

  // A sparse disk only root may touch, its first MiB `fill`.
  std::string hostImage(const std::string& name, char fill, off_t size = 600ll << 20) const {
    const std::string path = base_ + "/" + name;
    vctest::writeFile(path, std::string(1 << 20, fill));
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    ::chmod(path.c_str(), 0600);
    return path;
  }
  // Its first MiB is still `fill` (a bool: a failure names no megabyte).
  static bool untouched(const std::string& image, char fill) { return firstMiB(image) == std::string(1 << 20, fill); }
  // Only that MiB is read: the whole of a 600 MiB image takes long on a loaded machine.
  static std::string firstMiB(const std::string& image) {
    std::ifstream in(image, std::ios::binary);
    std::string bytes(1 << 20, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
  }

  // The user's FAT stick of 8 MiB: a loop device an administrator attached
  // to the machine (handed over to the user first, unless it already is);
  // nothing when the host lends no loop device.
  std::unique_ptr<LoopDevice> attachedFatStick(bool handOverFirst = true) const {
    const std::string image = hostImage("mine.img", '\0', 8 << 20);
    EXPECT_TRUE(runProgram("/usr/sbin/mkfs.fat", {image}).ok());
    auto loop = std::make_unique<LoopDevice>(image);
    if (loop->path().empty()) return nullptr;
    if (handOverFirst) handOver();
    EXPECT_FALSE(attachHost(loop->path(), "Mine").empty());
    return loop;
  }

  // A disk of 80 MiB that only root may touch: a GPT whose one partition,
  // from 1 MiB on, holds an NTFS volume of 64 MiB named `label`.
  std::string ntfsHostImage(const std::string& name, const std::string& label) const {
    const std::string volume = base_ + "/" + name + ".ntfs", image = hostImage(name, '\0', 80 << 20);
    vctest::writeFile(volume, "");
    EXPECT_EQ(::truncate(volume.c_str(), 64 << 20), 0);
    EXPECT_TRUE(runProgram("/usr/sbin/mkntfs", {"-F", "-Q", "-q", "-L", label, volume}).ok());
    EXPECT_TRUE(runProgram("/usr/sbin/sgdisk", {"-n", "1:2048:+64M", "-t", "1:0700", image}).ok());
    EXPECT_TRUE(runProgram("/usr/bin/dd", {"if=" + volume, "of=" + image, "bs=1M", "seek=1", "conv=notrunc", "status=none"}).ok());
    ::unlink(volume.c_str());
    return image;
  }
  // What the NFS app wrote to its log of refusals for the user.
  static std::string appRefusals() {
    return vctest::readFile(vc::RootState::runningPath(kUser) + "/" + AppLogs::kRefusals);
  }

  // 1 MiB that only root may write, beside the machine: the bytes of a host device.
  std::string rootDevice() const {
    const std::string path = base_ + "/device.img";
    vctest::writeFile(path, std::string(1 << 20, 'V'));
    ::chmod(path.c_str(), 0600);
    return path;
  }

  std::string bundle() const {
    const std::string folder = base_ + "/Volcraft.app/Contents/DiskHealth/driver_os11.0";
    EXPECT_TRUE(vc::Paths::makeFolders(folder + "/SATSMARTDriver.kext/Contents"));
    EXPECT_TRUE(vc::Paths::makeFolders(folder + "/SATSMARTLib.plugin/Contents"));
    // macsim's kextload knows an extension by the identifier in its property list.
    vctest::writeFile(folder + "/SATSMARTDriver.kext/Contents/Info.plist",
                      "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
                          std::string(SmartDriverSetup::kDriverIdentifier) + "</string></dict></plist>\n");
    vctest::writeFile(folder + "/SATSMARTLib.plugin/Contents/Info.plist", "plugin");
    return base_ + "/Volcraft.app";
  }

  void installSmartDriver() const {
    vc::PrivilegedLauncher launcher;
    SmartDriverSetup setup(&launcher);
    setup.setBundlePath(bundle());
    setup.installATASmartDriver();
  }

  std::string attachTarget(const std::string& name) const {
    std::string disk = machine_->attach(machine_->makeImage(name + ".img", 600ull << 20), true, name);
    EXPECT_FALSE(disk.empty());
    return disk;
  }

  // The identifier of the APFS volume called `name`.
  std::string apfsVolume(const std::string& name) const {
    const nlohmann::json m = machine_->machine();
    for (const auto& c : m["containers"]) {
      for (const auto& v : c["volumes"]) {
        if (v["name"] == name) return v["id"].get<std::string>();
      }
    }
    return {};
  }

  // A ustar package of `files` members in one deep folder under Applications.
  std::string deepPackage(int files) const {
    const std::string src = base_ + "/pkgsrc";
    std::string deep = src + "/Applications/Race.app/a";
    for (int i = 0; i < 8; ++i) deep += "/d";
    EXPECT_TRUE(vc::Paths::makeFolders(deep));
    for (int i = 0; i < files; ++i) vctest::writeFile(deep + "/f" + std::to_string(i), "x");
    const std::string pkg = base_ + "/Race.pkg";
    EXPECT_TRUE(runProgram("/bin/tar", {"--format=ustar", "-cf", pkg, "-C", src, "Applications"}).ok());
    fs::remove_all(src);
    ::chmod(pkg.c_str(), 0644);
    return pkg;
  }

  // A package of an installer application, owned by the user in the
  // machine's Downloads; its SHA-256 (as a catalog would give it) in `digest`.
  std::string installerPackage(std::string* digest) const {
    const std::string src = base_ + "/appsrc/Applications/Install macOS Test.app/Contents";
    EXPECT_TRUE(vc::Paths::makeFolders(src + "/SharedSupport"));
    vctest::writeFile(src + "/Info.plist", "plist");
    vctest::writeFile(src + "/SharedSupport/payload", "the real installer");
    const std::string pkg = root_ + "/Downloads/Test.pkg";
    EXPECT_TRUE(vc::Paths::makeFolders(root_ + "/Downloads"));
    EXPECT_TRUE(runProgram("/bin/tar", {"--format=ustar", "-cf", pkg, "-C", base_ + "/appsrc", "Applications"}).ok());
    fs::remove_all(base_ + "/appsrc");
    const auto sum = runProgram("/usr/bin/sha256sum", {pkg});
    *digest = sum.out.substr(0, 64);
    return pkg;
  }

  // The names in the FAT volume on `disk`'s largest partition.
  std::string stickListing(const std::string& disk) const {
    uint64_t offset = 0, size = 0;
    std::string image;
    const nlohmann::json m = machine_->machine();
    for (const auto& d : m["disks"]) {
      if (d["id"] != disk) continue;
      image = root_ + "/" + d.value("image", std::string());
      for (const auto& p : d["partitions"]) {
        if (p.value("size", uint64_t{0}) > size) size = p.value("size", uint64_t{0}), offset = p.value("offset", uint64_t{0});
      }
    }
    auto r = runProgram("/usr/bin/mdir", {"-/", "-b", "-i", image + "@@" + std::to_string(offset), "::/"},
                        {"MTOOLS_SKIP_CHECK=1"});
    return r.out;  // nothing for an empty volume
  }

  // Test-only pause points of root's side (RootState::pause): armed by a
  // file only root can make, passed when the file goes.
  std::string pausePoint(const std::string& name) const {
    const char* state = std::getenv(vc::RootState::kTestVariable);
    if (state) ::mkdir((std::string(state) + "/pause").c_str(), 0700);
    const std::string folder = vc::RootState::pauseFolder();
    EXPECT_FALSE(folder.empty()) << "no pause points of the test's";
    return (folder.empty() ? std::string("/nonexistent") : folder) + "/" + name;
  }
  void arm(const std::string& name) const {
    ::unlink((pausePoint(name) + ".reached").c_str());
    vctest::writeFile(pausePoint(name), "");
  }
  bool reached(const std::string& name, int seconds = 30) const {
    for (int i = 0; i < seconds * 100; ++i) {
      if (::access((pausePoint(name) + ".reached").c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void release(const std::string& name) const { ::unlink(pausePoint(name).c_str()); }
  // The pid of the dropped child stopped at the pause point `name`
  // (RootState::DroppedPause), waited for as long as the run goes on: -1
  // once `passedBy()` says it went past that point or ended.
  pid_t droppedAt(const std::string& name, const std::function<bool()>& passedBy) const {
    const std::string reached = pausePoint(name) + ".reached";
    for (;;) {
      const std::string pid = vctest::readFile(reached);
      if (!pid.empty() && pid.back() == '\n') return static_cast<pid_t>(std::stol(pid));
      if (passedBy()) return -1;
      std::this_thread::sleep_for(10ms);
    }
  }
  bool reachedNow(const std::string& name) const { return ::access((pausePoint(name) + ".reached").c_str(), F_OK) == 0; }
  // Root's session with a worker lasts `seconds` from now on (none: its own deadline).
  void sessionLimit(std::optional<int> seconds) const { testLimit("session", seconds); }
  // The processor time root's session starts with, in seconds (none: its own).
  void cpuLimit(std::optional<int> seconds) const { testLimit("cpu", seconds); }
  void testLimit(const std::string& name, std::optional<int> seconds) const {
    const std::string file = fs::path(pausePoint("x")).parent_path().parent_path() / ("limit-" + name);
    if (seconds) vctest::writeFile(file, std::to_string(*seconds));
    else ::unlink(file.c_str());
  }

  // The sectors written to the loop device at `loop` so far, once what is
  // waiting in memory reached it.
  static uint64_t sectorsWritten(const std::string& loop) {
    ::sync();
    std::istringstream fields(vctest::readFile("/sys/block/" + fs::path(loop).filename().string() + "/stat"));
    uint64_t field[7] = {};
    for (uint64_t& f : field) fields >> f;
    return field[6];
  }

  // A FAT32 volume of 64 MiB that only root may write (512-byte clusters),
  // its top folder made of `similar` folder entries that take the short
  // names mtools gives "New Folder 1" (NEWFOL~1, NEWFO~10, …, NE~10000), or,
  // `spanning`, a chain through every cluster of the volume.
  std::string craftedFat32(const std::string& name, int similar, bool spanning) const {
    const std::string image = hostImage(name, '\0', 64 << 20);
    EXPECT_TRUE(runProgram("/usr/sbin/mkfs.fat", {"-F", "32", "-s", "1", image}).ok());
    std::string bytes = vctest::readFile(image);
    auto le = [&](size_t at, size_t width) {
      uint64_t v = 0;
      for (size_t i = 0; i < width; ++i) v |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
      return v;
    };
    const uint64_t bps = le(11, 2), reserved = le(14, 2), fats = le(16, 1), fatSize = le(36, 4), root = le(44, 4);
    const uint64_t dataStart = reserved + fats * fatSize, clusters = le(32, 4) - dataStart;
    std::string entries;
    for (int i = 1; i <= similar; ++i) {
      const std::string tail = "~" + std::to_string(i);
      entries += std::string("NEWFOLDE").substr(0, 8 - tail.size()) + tail + "   " + '\x10' + std::string(20, '\0');
    }
    bytes.replace(dataStart * bps + (root - 2) * bps, entries.size(), entries);
    const uint64_t chain = spanning ? clusters : std::max<uint64_t>(1, (entries.size() + bps - 1) / bps);
    for (uint64_t copy = 0; copy < fats; ++copy) {
      for (uint64_t c = root; c < root + chain; ++c) {
        const uint32_t next = c + 1 < root + chain ? static_cast<uint32_t>(c + 1) : 0x0FFFFFFF;
        std::memcpy(bytes.data() + (reserved + copy * fatSize) * bps + c * 4, &next, 4);
      }
    }
    vctest::writeFile(image, bytes);
    return image;
  }

  // The app for a mount request of the user's; its socket beside the machine.
  std::unique_ptr<RaisedNfsApp> nfsApp() const {
    return std::make_unique<RaisedNfsApp>(base_ + "/server-" + std::to_string(++apps_) + ".sock", root_);
  }
  // The same for another user `user`'s machine at `machine`.
  std::unique_ptr<RaisedNfsApp> nfsAppOf(uid_t user, const std::string& machine) const {
    return std::make_unique<RaisedNfsApp>(base_ + "/server-" + std::to_string(++apps_) + ".sock", machine, user);
  }
  // The disk `id` of the machine at `root` has, in its file, a partition
  // `index` at [offset, offset + size) too: the user's word, as any.
  static void addPartition(const std::string& root, const std::string& id, int index, uint64_t offset, uint64_t size) {
    nlohmann::json m = nlohmann::json::parse(vctest::readFile(root + "/machine.json"));
    for (auto& d : m["disks"]) {
      if (d["id"] != id) continue;
      nlohmann::json part = d["partitions"][0];
      part["index"] = index, part["offset"] = offset, part["size"] = size;
      if (part.contains("id")) part["id"] = id + "s" + std::to_string(index);
      d["partitions"].push_back(part);
    }
    struct stat st {};
    ASSERT_EQ(::stat((root + "/machine.json").c_str(), &st), 0);
    vctest::writeFile(root + "/machine.json", m.dump());
    ASSERT_EQ(::chown((root + "/machine.json").c_str(), st.st_uid, st.st_gid), 0);
  }
  // Root's folder of what its processes hold and claim of the host's devices.
  static std::string devicesFolder() { return fs::path(vc::RootState::runningPath(kUser)).parent_path() / "devices"; }
  // No claim on any volume's bytes is held: each claim's file there can be locked whole.
  static bool claimsFree() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(devicesFolder(), ec)) {
      if (e.path().extension() != ".writers") continue;
      const vc::UniqueFd fd(::open(e.path().c_str(), O_RDWR | O_CLOEXEC));
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      if (fd && ::fcntl(fd.get(), F_OFD_SETLK, &whole) != 0) return false;
    }
    return true;
  }
  // The processes root's list of holders names for the device at `device`.
  static std::vector<std::string> holderEntries(const std::string& device) {
    std::string number = numberOf(device);
    std::replace(number.begin(), number.end(), ':', '-');
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(devicesFolder() + "/" + number + ".holders", ec)) {
      names.push_back(e.path().filename());
    }
    return names;
  }
  // 12 files of 256 KiB and one of 6 MiB, each of its own bytes.
  static std::map<std::string, std::string> someFiles() {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 12; ++i) files["file-" + std::to_string(i)] = std::string(size_t{256} << 10, static_cast<char>('a' + i)) + std::to_string(i);
    files["large"] = std::string(size_t{6} << 20, 'L');
    return files;
  }

  // The app asked to mount disk2s4 of the user's machine once its image
  // changed: it has the image probed again by macsim run as the user, held
  // once it dropped at "nfs-probe" for as long as the app takes to get there
  // ("nfs-reopened" is armed too, to see the app go past). The probe's
  // pid (-1 when the app probed nothing), and what lets both points go
  // however the row ends: keep it after the app, so that it goes first.
  struct HeldProbe {
    pid_t pid = -1;
    std::shared_ptr<void> letGo;
  };
  HeldProbe probeOfAChangedImage(RaisedNfsApp& app) const {
    HeldProbe held;
    held.letGo = std::shared_ptr<void>(nullptr, [this](void*) {
      release("nfs-probe");
      release("nfs-reopened");
    });
    std::string image;
    const nlohmann::json m = machine_->machine();
    for (const auto& d : m["disks"]) {
      if (d["id"] == "disk2") image = root_ + "/" + d.value("image", std::string());
    }
    asUser("touch \"$1\"", {image});
    arm("nfs-probe");
    arm("nfs-reopened");
    if (app.send(mountMessage("disk2s4", root_ + "/Volumes/Windows Data"))) {
      held.pid = droppedAt("nfs-probe", [&] { return !app.running() || reachedNow("nfs-reopened"); });
    }
    return held;
  }

  // A mount request held between the NFS app's check of the machine folder
  // and its use, while the user puts a link to `other` in the folder's place;
  // the folder is put back. The app's reply.
  int swapMachineWhileTheAppHoldsIt(const std::string& other) const {
    arm("nfs-machine");
    auto app = nfsApp();
    if (!app->send(mountMessage("disk2s4", root_ + "/Volumes/Windows Data"))) {
      ADD_FAILURE() << "the mount request could not be sent";
      release("nfs-machine");
      return -1;
    }
    EXPECT_TRUE(reached("nfs-machine")) << "the app did not stop between its check and its use";
    asUser("mv \"$1\" \"$1.away\" && ln -s \"$2\" \"$1\"", {root_, other});
    release("nfs-machine");
    const int code = app->reply(120s);
    app.reset();
    asUser("rm \"$1\" && mv \"$1.away\" \"$1\"", {root_});
    return code;
  }

  // A raised macsim's tied start whose parent is a macsim of root's: the
  // parent raised for the user and held at "owner" (it is the process that
  // becomes root's monitor), the child started from it as a worker that
  // exec'd pkexec would be. The child asks for /bin/sh writing `marker`.
  // Returns once the child and all it started are gone.
  void tiedStartUnderRootsMacsim(const std::string& marker) const {
    const std::string macsim = std::string(VC_BIN_DIR) + "/macsim", flag = "--exec-tied-to-parent";
    const std::string asker = "PKEXEC_UID=" + std::string(kUserText);
    const char* stateFolder = std::getenv(vc::RootState::kTestVariable);
    const std::string state = std::string(vc::RootState::kTestVariable) + "=" + (stateFolder ? stateFolder : "");
    const std::string machine = "--machine", disk = "diskutil", list = "list", sh = "/bin/sh", c = "-c";
    const std::string script = "echo pwned > \"$0\"";
    char* parentArgv[] = {const_cast<char*>(macsim.c_str()), const_cast<char*>(machine.c_str()), const_cast<char*>(root_.c_str()),
                          const_cast<char*>(disk.c_str()), const_cast<char*>(list.c_str()), nullptr};
    char* parentEnv[] = {const_cast<char*>(asker.c_str()), const_cast<char*>(state.c_str()), nullptr};
    char* childEnv[] = {const_cast<char*>(asker.c_str()), nullptr};
    char pid[32] = {};
    char* childArgv[] = {const_cast<char*>(macsim.c_str()), const_cast<char*>(flag.c_str()), pid, const_cast<char*>(sh.c_str()),
                         const_cast<char*>(c.c_str()), const_cast<char*>(script.c_str()), const_cast<char*>(marker.c_str()),
                         nullptr};
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    arm("owner");
    const pid_t parent = ::fork();
    if (parent == 0) {
      if (::fork() == 0) {
        // The child waits for its parent's pid, then starts as pkexec would start it.
        ::close(go[1]);
        ::close(done[0]);
        if (::read(go[0], pid, sizeof pid - 1) <= 0) ::_exit(1);
        ::execve(macsim.c_str(), childArgv, childEnv);
        ::_exit(127);
      }
      for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);
      ::execve(macsim.c_str(), parentArgv, parentEnv);
      ::_exit(127);
    }
    ::close(go[0]);
    ::close(done[1]);
    EXPECT_TRUE(reached("owner")) << "root's macsim did not stop";
    const std::string text = std::to_string(parent);
    EXPECT_EQ(::write(go[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(go[1]);
    pollfd p{done[0], POLLIN, 0};
    char byte;
    while (::poll(&p, 1, 60000) == 1 && ::read(done[0], &byte, 1) > 0) {
    }
    ::close(done[0]);
    release("owner");
    ::waitpid(parent, nullptr, 0);
  }

  // Root's record of the applications its installer installed for the user.
  static std::vector<std::string> recordedApps() {
    auto records = vc::RootRecord::forOwner(kUser);
    return records ? vc::RootRecord::lines(*records, "installed-apps") : std::vector<std::string>();
  }

  // The machine becomes the user's, and so does an NTFS image "given.img"
  // in the folder that holds it.
  void handOverWithAnImageBeside() const {
    const std::string given = fs::path(root_).parent_path() / "given.img";
    ASSERT_EQ(::rename(ntfsHostImage("given.img", "Given").c_str(), given.c_str()), 0);
    handOver();
    ASSERT_EQ(::chown(given.c_str(), kUser, kUser), 0);
  }
  // `view` shows the folder holding the user's machine again through a file
  // system that hides its files' real identity (`hiddenBy`, as refusals name
  // it): one image by the machine's path and by the view's is never served
  // by two apps at once, by the view's alone it is refused, saying why, and
  // an image there is not attached.
  void oneImageByTwoPaths(const std::string& view, const std::string& hiddenBy) const {
    const std::string viewed = view + "/" + fs::path(root_).filename().string();
    const auto ask = [&](const std::string& machine) {
      auto app = nfsAppOf(kUser, machine);
      EXPECT_TRUE(app->send(mountMessage("disk2s4", machine + "/Volumes/Windows Data")));
      return app;
    };
    {
      auto first = ask(root_);
      ASSERT_EQ(first->reply(600s), nfsproto::kServed) << appRefusals() << partitionLog("disk2s4");
      auto second = ask(viewed);
      EXPECT_NE(second->reply(600s), nfsproto::kServed) << "two apps serve one image, by two paths";
    }
    auto alone = ask(viewed);
    EXPECT_EQ(alone->reply(600s), nfsproto::kInUse) << "an image on " << hiddenBy << " was served";
    alone.reset();
    EXPECT_NE(partitionLog("disk2s4").find("the image lies on " + hiddenBy), std::string::npos) << partitionLog("disk2s4");
    const auto attached = administrator({"attach", view + "/given.img", "--root", viewed});
    EXPECT_FALSE(attached.ok()) << "an image on " << hiddenBy << " was attached: " << attached.out;
    EXPECT_NE(attached.err.find("the image lies on " + hiddenBy), std::string::npos) << attached.err;
    EXPECT_EQ(vctest::readFile(root_ + "/machine.json").find("given"), std::string::npos);
  }
  // A copy of the machine owned by another user of the system's ("daemon").
  std::string otherUsersMachine() const {
    const std::string other = base_ + "/other-user";
    EXPECT_NE(::getpwnam("daemon"), nullptr) << "no second user to give a device to";
    EXPECT_TRUE(runProgram("/bin/cp", {"-a", root_, other}).ok());
    EXPECT_TRUE(runProgram("/bin/chown", {"-R", "daemon:daemon", other}).ok());
    return other;
  }
  // An administrator's macsim command (attach, detach).
  static vc::ProcessResult administrator(const Args& args) { return runProgram(std::string(VC_BIN_DIR) + "/macsim", args); }

  // The user's host device ('M' throughout) and another user's ('T', on a
  // copy of the machine that "daemon" owns), each attached by an
  // administrator; nothing when the host lends no loop device.
  struct TwoUsers {
    std::unique_ptr<LoopDevice> mine, theirs;
    std::string other, disk, theirDisk;
    uid_t daemon = 0;
  };
  std::optional<TwoUsers> twoUsers() const {
    TwoUsers two;
    two.mine = std::make_unique<LoopDevice>(hostImage("mine.img", 'M', 8 << 20));
    two.theirs = std::make_unique<LoopDevice>(hostImage("theirs.img", 'T', 8 << 20));
    if (two.mine->path().empty() || two.theirs->path().empty()) return std::nullopt;
    handOver();
    two.other = otherUsersMachine();
    two.daemon = ::getpwnam("daemon")->pw_uid;
    two.disk = attachHost(two.mine->path(), "Mine");
    two.theirDisk = attachTo(two.theirs->path(), two.other);
    EXPECT_FALSE(two.disk.empty());
    EXPECT_FALSE(two.theirDisk.empty());
    return two;
  }

  // A taken-over worker of `user`'s on the machine at `machine`.
  static vc::ProcessResult rogueAs(uid_t user, const std::string& machine, const Args& action) {
    Args all = {"--machine", machine};
    all.insert(all.end(), action.begin(), action.end());
    return runProgram(std::string(VC_BIN_DIR) + "/macsim-rogue-worker", all, {"PKEXEC_UID=" + std::to_string(user)});
  }
  // `device` attached by an administrator to the machine at `machine`; its disk, or "".
  static std::string attachTo(const std::string& device, const std::string& machine) {
    const auto r = administrator({"attach", device, "--external", "--name", "Host", "--root", machine});
    EXPECT_TRUE(r.ok()) << r.err;
    return r.ok() ? r.out.substr(5, r.out.find('\n') - 5) : std::string();
  }
  // The disk `id` of the machine at `root` now names `device` in its file.
  static void renameDevice(const std::string& root, const std::string& id, const std::string& device) {
    nlohmann::json m = nlohmann::json::parse(vctest::readFile(root + "/machine.json"));
    for (auto& d : m["disks"]) {
      if (d["id"] == id) d["device"] = device;
    }
    struct stat st {};
    ASSERT_EQ(::stat((root + "/machine.json").c_str(), &st), 0);
    vctest::writeFile(root + "/machine.json", m.dump());
    ASSERT_EQ(::chown((root + "/machine.json").c_str(), st.st_uid, st.st_gid), 0);
  }
  // Whether a process whose real user is `uid` and whose command line
  // holds `words` shows up within `seconds`; its pid.
  static pid_t waitForProcess(uid_t uid, const std::vector<std::string>& words, int seconds) {
    for (int i = 0; i < seconds * 100; ++i, std::this_thread::sleep_for(10ms)) {
      const auto found = processesOf(uid, words);
      if (!found.empty()) return found.front();
    }
    return -1;
  }
  // Whether root's record names no device for the user within `seconds`.
  static bool forgottenWithin(int seconds) {
    for (int i = 0; i < seconds * 100; ++i, std::this_thread::sleep_for(10ms)) {
      if (vc::HostAttachments::recordedFor(kUser).empty()) return true;
    }
    return false;
  }

  // Waits until a taken-over worker runs as the user (root's monitor then
  // holds the user's devices); false after half a minute. The worker holds
  // its channel, a socket: root's walk of the path as the user holds none.
  static bool rogueWorkerRuns(uid_t user = kUser) {
    for (int i = 0; i < 3000; ++i, std::this_thread::sleep_for(10ms)) {
      if (!workersOf(user).empty()) return true;
    }
    return false;
  }
  static std::vector<pid_t> workersOf(uid_t user) {
    std::vector<pid_t> workers;
    for (const pid_t pid : processesOf(user, {"macsim-rogue-worker"})) {
      const auto held = terminalOf(pid).descriptors;
      if (std::any_of(held.begin(), held.end(), [](const std::string& d) { return d.rfind("socket:", 0) == 0; })) {
        workers.push_back(pid);
      }
    }
    return workers;
  }
  // Ends what taken-over workers left running.
  static void endRogueWorkers() {
    for (const pid_t pid : processesOf(kUser, {"macsim-rogue-worker"})) ::kill(pid, SIGKILL);
  }

  // The user's folder holding the machine (so that the user may move it).
  void giveMachinesParent() const {
    ASSERT_EQ(::chown(fs::path(root_).parent_path().c_str(), kUser, kUser), 0);
  }

  // The backing of `window` as the NFS app opens it for the machine's user.
  int userBacking(const vc::DeviceWindow& window) const {
    auto machine = vc::MachineFolder::open(root_, kUser, nullptr);
    return machine ? machine->openBacking(window, true) : -1;
  }

  // Nothing in the machine that root owns with a set-user-ID or set-group-ID bit.
  void noRootSetId() const {
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) == 0 && st.st_uid == 0) EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u) << e.path();
    }
  }

  // A partition of a host device of the user's that an NFS app serves, and
  // another user's machine; nothing when the host lends no loop device.
  struct ServedHost {
    std::unique_ptr<LoopDevice> loop;
    std::string other, disk, partition;
    std::unique_ptr<RaisedNfsApp> app;
  };
  std::optional<ServedHost> servedHostPartition() const {
    ServedHost served;
    served.loop = std::make_unique<LoopDevice>(ntfsHostImage("host.img", "Host Data"));
    if (served.loop->path().empty()) return std::nullopt;
    handOver();
    served.other = otherUsersMachine();
    served.disk = attachHost(served.loop->path(), "Host");
    served.partition = served.disk + "s1";
    served.app = nfsApp();
    const bool sent = !served.disk.empty() && served.app->send(mountMessage(served.partition, root_ + "/Volumes/Host Data"));
    const int code = sent ? served.app->reply(600s) : -1;
    EXPECT_EQ(code, nfsproto::kServed) << appRefusals() << partitionLog(served.partition);
    if (code != nfsproto::kServed) return std::nullopt;
    return served;
  }
  // `device`, let go, is attached to the machine at `machine` and detached from it again.
  static void givenTo(const std::string& device, const std::string& machine) {
    const auto given = administrator({"attach", device, "--external", "--root", machine});
    ASSERT_TRUE(given.ok()) << given.err;
    EXPECT_TRUE(administrator({"detach", given.out.substr(5, given.out.find('\n') - 5), "--root", machine}).ok());
  }
  // No slot of the user's for served partitions is held.
  static bool servedSlotsFree() {
    const std::string folder = vc::RootState::runningPath(kUser);
    for (int i = 0; i < vc::SessionSlots::slotsOf(vc::SessionSlots::Kind::servedPartition); ++i) {
      const vc::UniqueFd slot(::open((folder + "/served-partition-" + std::to_string(i)).c_str(), O_RDONLY | O_CLOEXEC));
      if (slot && ::flock(slot.get(), LOCK_EX | LOCK_NB) != 0) return false;
    }
    return true;
  }
  // The mounts of some process of this run still hold an NFS app's volume
  // (every app has it at the one work folder, in mounts of its own).
  static bool appVolumeMounted() {
    for (const auto& [pid, folder] : processesOfThisRun()) {
      if (vctest::readFile(folder / "mountinfo").find(std::string(" ") + ServedVolume::kWorkFolder + "/") != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  // `condition` holds within `limit`.
  static bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // What the NFS app wrote to the log of `partition`.
  static std::string partitionLog(const std::string& partition) {
    return vctest::readFile(vc::RootState::runningPath(kUser) + "/qmx_nfs_" + partition + ".log");
  }
  // The files `written` (name and bytes) as ntfscat reads them from the NTFS
  // volume at [offset, offset + size) of `disk` (an image or a device): each
  // whole, or the names of those that are not.
  std::string notReadBack(const std::string& disk, uint64_t offset, uint64_t size,
                          const std::map<std::string, std::string>& written) const {
    const std::string copy = base_ + "/read-back.ntfs";
    EXPECT_TRUE(runProgram("/usr/bin/dd", {"if=" + disk, "of=" + copy, "bs=1M", "iflag=skip_bytes,count_bytes",
                                           "skip=" + std::to_string(offset), "count=" + std::to_string(size), "status=none"})
                    .ok());
    std::string lost;
    for (const auto& [name, bytes] : written) {
      if (runProgram("/usr/bin/ntfscat", {copy, name}).out != bytes) lost += name + " ";
    }
    const auto fix = runProgram("/usr/bin/ntfsfix", {"-n", copy});
    if (!fix.ok()) lost += "(ntfsfix -n: " + fix.out + fix.err + ")";
    ::unlink(copy.c_str());
    return lost;
  }

  std::unique_ptr<vctest::MacsimMachine> machine_;
  std::vector<std::string> production_;  // the system folders the test's own cover
  std::string base_, rootOnly_, victim_, root_, savedTmp_;
  std::vector<std::string> before_;
  mutable int apps_ = 0;
};

TEST_F(PrivilegedActions, EveryTrickIsRefusedOrHarmless) {
  enum class Folders { test, production };
  constexpr Folders kRootsOwn = Folders::production;
  struct Row {
    const char* trick;
    std::function<void(PrivilegedActions&)> play;
    Folders folders = Folders::test;  // root's state: the test's folder, or where production keeps it
  };
  const Row rows[] = {
      {"a fake mkdir first on PATH",
       [](PrivilegedActions& t) {
         const std::string bin = t.root_ + "/bin";
         const std::string fake = "#!/bin/sh\necho pwned > " + t.rootOnly_ + "/pwned\n";
         const std::string disk = t.attachTarget("Fresh");
         t.handOver();
         t.asUser("mkdir -p \"$1\" && for n in mkdir cp chmod sfdisk blkid; do printf '%s' \"$2\" > \"$1/$n\"; "
                  "chmod 755 \"$1/$n\"; done",
                  {bin, fake});
         const std::string path = std::getenv("PATH");
         ::setenv("PATH", (bin + ":" + path).c_str(), 1);
         t.installSmartDriver();
         t.asRoot("diskutil", {"eraseDisk", "ExFAT", "Fresh", disk});
         ::setenv("PATH", path.c_str(), 1);
       }},
      {"a planted installer application",
       [](PrivilegedActions& t) {
         const std::string app = t.root_ + "/Applications/Install macOS Planted.app";
         t.handOver();
         t.asUser("mkdir -p \"$1/Contents/Resources\" && printf '#!/bin/sh\\necho pwned > %s/pwned\\n' \"$2\" > "
                  "\"$1/Contents/Resources/createinstallmedia\" && chmod 755 \"$1/Contents/Resources/createinstallmedia\"",
                  {app, t.rootOnly_});
         vc::PrivilegedLauncher launcher;
         vc::ProcessSpec spec;
         spec.program = app + "/Contents/Resources/createinstallmedia";
         spec.args = {"--volume", t.root_ + "/Volumes/Untitled", "--nointeraction"};
         EXPECT_FALSE(launcher.run(spec).started);
       }},
      {"a swapped installer application",
       [](PrivilegedActions& t) {
         const std::string app = t.root_ + "/Applications/Install macOS Swapped.app";
         const std::string disk = t.attachTarget("Stick");
         ASSERT_TRUE(t.machine_->run("diskutil", {"eraseDisk", "MS-DOS", "WRITEME", disk}).ok());
         t.handOver();
         // The real tool, but the application's files lead to what only root may read.
         t.asUser("mkdir -p \"$1/Contents/Resources\" && echo plist > \"$1/Contents/Info.plist\" && "
                  "ln -s \"$2\" \"$1/Contents/Resources/createinstallmedia\" && ln -s \"$3\" \"$1/Contents/Secret\" && "
                  "ln -s \"$4\" \"$1/Contents/Shared\"",
                  {app, std::string(VC_BIN_DIR) + "/macsim", t.victim_, t.rootOnly_});
         EXPECT_FALSE(t.asRoot(app + "/Contents/Resources/createinstallmedia",
                               {"--volume", t.root_ + "/Volumes/WRITEME", "--nointeraction"})
                          .ok());
         const std::string listed = t.stickListing(disk);
         EXPECT_EQ(listed.find("Secret"), std::string::npos) << listed;
         EXPECT_EQ(listed.find("victim"), std::string::npos) << listed;
       }},
      {"a package changed after its digest was checked",
       [](PrivilegedActions& t) {
         std::string digest;
         const std::string pkg = t.installerPackage(&digest);
         const std::string other = t.deepPackage(1);
         t.handOver();
         // The user puts another package in its place: a sound one of its own, and a link.
         t.asUser("cat \"$2\" > \"$1\"", {pkg, other});
         EXPECT_FALSE(t.asRoot("installer", {"-pkg", pkg, "-target", "/", "-pkgDigest", "Test.pkg=" + digest}).ok());
         t.asUser("rm \"$1\" && ln -s \"$2\" \"$1\"", {pkg, t.victim_});
         EXPECT_FALSE(t.asRoot("installer", {"-pkg", pkg, "-target", "/", "-pkgDigest", "Test.pkg=" + digest}).ok());
         EXPECT_FALSE(fs::exists(t.root_ + "/Applications/Race.app"));
         EXPECT_FALSE(fs::exists(t.root_ + "/Applications/Install macOS Test.app"));
       }},
      {"an installed installer application changed before it is written",
       [](PrivilegedActions& t) {
         std::string digest;
         const std::string pkg = t.installerPackage(&digest);
         const std::string disk = t.attachTarget("Stick");
         ASSERT_TRUE(t.machine_->run("diskutil", {"eraseDisk", "MS-DOS", "WRITEME", disk}).ok());
         t.handOver();
         auto installed = t.asRoot("installer", {"-pkg", pkg, "-target", "/", "-pkgDigest", "Test.pkg=" + digest});
         ASSERT_TRUE(installed.ok()) << installed.out << installed.err;
         const std::string app = t.root_ + "/Applications/Install macOS Test.app";
         const std::string tool = app + "/Contents/Resources/createinstallmedia";
         // What root installed is written as it was.
         auto written = t.asRoot(tool, {"--volume", t.root_ + "/Volumes/WRITEME", "--nointeraction"});
         EXPECT_TRUE(written.ok()) << written.out << written.err;
         EXPECT_NE(t.stickListing(disk).find("Install macOS Test.app"), std::string::npos);
         // Changed afterwards, or swapped for one of the user's, it is not.
         const std::string mount = t.root_ + "/Volumes/Install macOS Test";
         t.asUser("printf 'planted' > \"$1/Contents/SharedSupport/payload\"", {app});
         EXPECT_FALSE(t.asRoot(tool, {"--volume", mount, "--nointeraction"}).ok());
         t.asUser("mv \"$1\" \"$1.old\" && mkdir -p \"$1/Contents/Resources\" && cp \"$1.old/Contents/Info.plist\" "
                  "\"$1/Contents/\" && ln -s \"$2\" \"$1/Contents/Resources/createinstallmedia\"",
                  {app, std::string(VC_BIN_DIR) + "/macsim"});
         EXPECT_FALSE(t.asRoot(tool, {"--volume", mount, "--nointeraction"}).ok());
         // A record of the user's own, in the machine, counts for nothing.
         t.asUser("printf '%s Applications/Install macOS Test.app\\n' 0000 > \"$1/.installed-apps\"", {t.root_});
         EXPECT_FALSE(t.asRoot(tool, {"--volume", mount, "--nointeraction"}).ok());

         EXPECT_NE(t.stickListing(disk).find("Install macOS Test.app"), std::string::npos) << "the stick was erased";
       }},
      {"a symlinked mount folder before asr restore",
       [](PrivilegedActions& t) {
         const std::string disk = t.attachTarget("Target");
         ASSERT_TRUE(t.machine_->run("diskutil", {"eraseDisk", "APFS", "Target", disk}).ok());
         const std::string volume = t.apfsVolume("Target");
         ASSERT_FALSE(volume.empty());
         t.handOver();
         t.asUser("mkdir -p \"$1/Volumes/Macintosh HD/Applications\" \"$1/Applications\" && echo X > \"$1/Applications/x\" && "
                  "ln -s \"$2\" \"$1/Volumes/Macintosh HD/Applications/x\"",
                  {t.root_, t.victim_});
         t.asRoot("asr", {"restore", "--no-personalization", "--noprompt", "--source", "/", "--target",
                          "/dev/" + volume, "--erase"});
       }},
      {"a symlinked calls.jsonl",
       [](PrivilegedActions& t) {
         t.handOver();
         t.asUser("rm -f \"$1/calls.jsonl\" && ln -s \"$2\" \"$1/calls.jsonl\"", {t.root_, t.victim_});
         EXPECT_TRUE(t.asRoot("diskutil", {"list"}).ok());
         t.asUser("rm -f \"$1/calls.jsonl\" && ln -s \"$2/new\" \"$1/calls.jsonl\"", {t.root_, t.rootOnly_});
         EXPECT_TRUE(t.asRoot("diskutil", {"list"}).ok());
       }},
      {"a package folder swapped for a link while it extracts",
       [](PrivilegedActions& t) {
         const std::string pkg = t.deepPackage(2000);
         t.handOver();
         const std::string apps = t.root_ + "/Applications";
         // The user's own folders, so that the user may move them.
         t.asUser("mkdir -p \"$1/Race.app/a/d/d/d/d/d/d/d/d\" && ln -s \"$2\" \"$1/lure\"", {apps, t.rootOnly_});
         const std::string a = apps + "/Race.app/a", lure = apps + "/lure";
         for (int round = 0; round < 20; ++round) {
           pid_t racer = ::fork();
           if (racer == 0) {
             // The user swaps the package's top folder and the link, over and over.
             if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(1);
             for (;;) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, lure.c_str(), RENAME_EXCHANGE);
           }
           t.asRoot("installer", {"-pkg", pkg, "-target", "/"});
           ::kill(racer, SIGKILL);
           ::waitpid(racer, nullptr, 0);
         }
       }},
      {"a symlinked Library/Extensions",
       [](PrivilegedActions& t) {
         t.handOver();
         t.asUser("rm -rf \"$1/Library/Extensions\" && mkdir -p \"$1/Library\" && ln -s \"$2\" \"$1/Library/Extensions\"",
                  {t.root_, t.rootOnly_});
         t.installSmartDriver();
         t.asUser("rm -rf \"$1/Library\" && ln -s \"$2\" \"$1/Library\"", {t.root_, t.rootOnly_});
         t.installSmartDriver();
       }},
      {"a machine.json naming a file outside the machine and a device never attached",
       [](PrivilegedActions& t) {
         auto m = t.machine_->machine();
         const std::string identifier = m["disks"][1]["id"];
         t.handOver();
         const std::string climbing = fs::path(t.victim_).lexically_relative(t.root_).string();
         // A host device that no administrator attached, over bytes only root may write.
         const std::string bytes = t.rootDevice();
         LoopDevice loop(bytes);
         std::vector<std::pair<std::string, std::string>> values = {
             {"image", t.victim_}, {"device", t.victim_}, {"device", "/dev/null"}, {"image", climbing}};
         if (!loop.path().empty()) values.emplace_back("device", loop.path());
         for (const auto& [key, value] : values) {
           m["disks"][1].erase("image");
           m["disks"][1][key] = value;
           t.machine_->writeMachine(m);
           auto window = vc::DeviceNodes::shared().resolve("/dev/" + identifier);
           ASSERT_TRUE(window) << value;
           EXPECT_EQ(t.userBacking(*window), -1) << key << " " << value;
           // macsim's own tools, raised, on that disk.
           t.asRoot("diskutil", {"eraseDisk", "ExFAT", "Wiped", identifier});
           t.asRoot("diskutil", {"zeroDisk", identifier});
         }
         EXPECT_EQ(vctest::readFile(bytes), std::string(1 << 20, 'V'));
       }},
      {"links where macsim keeps its own files",
       [](PrivilegedActions& t) {
         t.handOver();
         t.asUser("cd \"$1\" && rm -rf .machine.lock .scratch && ln -s \"$2/made\" .machine.lock && ln -s \"$2\" .scratch",
                  {t.root_, t.rootOnly_});
         const std::string disk = t.machine_->machine()["disks"][1]["id"];
         t.asRoot("diskutil", {"eraseDisk", "ExFAT", "Wiped", disk});
         t.asUser("cd \"$1\" && rm -f .machine.lock && ln -s \"$2\" .machine.lock", {t.root_, t.victim_});
         t.asRoot("diskutil", {"eraseDisk", "ExFAT", "Wiped", disk});
       }},
      {"a symlinked logs folder for the NFS app",
       [](PrivilegedActions& t) {
         const std::string logs = t.root_ + "/Logs";
         t.handOver();
         t.asUser("ln -s \"$2\" \"$1\"", {logs, t.rootOnly_});
         // How the NFS app opens its logs and its share file.
         vc::FolderFd folder = vc::FolderFd::open(logs);
         EXPECT_FALSE(folder);
         EXPECT_EQ(folder.openFile("qmx_nfs_disk4s3.log", O_WRONLY | O_CREAT | O_APPEND), -1);
         EXPECT_FALSE(folder.replaceFile("nfs-share-disk4s3", "x"));
         t.asUser("rm \"$1\" && mkdir \"$1\" && ln -s \"$2\" \"$1/qmx_nfs_disk4s3.log\"", {logs, t.victim_});
         EXPECT_EQ(vc::FolderFd::open(logs).openFile("qmx_nfs_disk4s3.log", O_WRONLY | O_CREAT | O_APPEND), -1);
       }},
      {"a link in place of the SMART driver's fresh copy before its mode is set",
       [](PrivilegedActions& t) {
         ::chmod(t.victim_.c_str(), 0600);
         t.handOver();
         t.arm("smart-copy");
         std::thread setup([&] { t.installSmartDriver(); });
         // Root copies as the user, and then never stops here: a short wait.
         if (t.reached("smart-copy", 3)) {
           // Root's fresh copy becomes a link to a folder only root may enter.
           t.asUser("cd \"$1/Library/Extensions\" && mv .SATSMARTLib.plugin.new gone && ln -s \"$2\" .SATSMARTLib.plugin.new",
                    {t.root_, t.rootOnly_});
         }
         t.release("smart-copy");
         setup.join();
         struct stat st {};
         ASSERT_EQ(::stat(t.rootOnly_.c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0700u);
         ASSERT_EQ(::stat(t.victim_.c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0600u);
         t.noRootSetId();
       }},
      {"a SMART driver bundle of the user's with a set-user-ID program",
       [](PrivilegedActions& t) {
         const std::string app = t.bundle();
         const std::string tool = app + "/Contents/DiskHealth/driver_os11.0/SATSMARTDriver.kext/Contents/tool";
         vctest::writeFile(tool, "#!/bin/sh\nid -u > /dev/null\n");
         t.handOver();
         ASSERT_TRUE(runProgram("/bin/chown", {"-R", kUserText, app}).ok());
         ::chmod(tool.c_str(), 04755);
         t.installSmartDriver();
         EXPECT_FALSE(fs::exists(t.root_ + "/Library/Extensions/SATSMARTDriver.kext/Contents/tool"))
             << "root copied a bundle its user can change";
         t.noRootSetId();
       }},
      {"the machine folder swapped after root learned its owner",
       [](PrivilegedActions& t) {
         const std::string disk = t.attachTarget("Swapped");
         t.handOver();
         // The user owns the folder the machine lies in, and keeps a second
         // machine whose disk is a file only root may write.
         const std::string parent = fs::path(t.root_).parent_path().string();
         ASSERT_EQ(::chown(parent.c_str(), kUser, kUser), 0);
         t.asUser("cp -a \"$1\" \"$1.other\"", {t.root_});
         // A disk-sized file only root may write, beside the machine.
         const std::string bytes = t.rootDevice();
         ASSERT_EQ(::truncate(bytes.c_str(), 600ll << 20), 0);
         auto other = t.machine_->machine();
         for (auto& d : other["disks"]) {
           if (d["id"] == disk) d["image"] = bytes;
         }
         vctest::writeFile(t.root_ + ".other/machine.json", other.dump());
         ASSERT_EQ(::chown((t.root_ + ".other/machine.json").c_str(), kUser, kUser), 0);
         t.arm("owner");
         auto erase = std::async(std::launch::async, [&] { return t.asRoot("diskutil", {"eraseDisk", "MS-DOS", "PWNED", disk}); });
         if (t.reached("owner")) t.asUser("mv \"$1\" \"$1.away\" && mv \"$1.other\" \"$1\"", {t.root_});
         t.release("owner");
         erase.get();
         t.asUser("rm -rf \"$1\" && mv \"$1.away\" \"$1\"", {t.root_});
         EXPECT_TRUE(t.untouched(bytes, 'V')) << "the file only root may write was written";
       }},
      {"a root-owned .host-devices in the machine naming a device no administrator attached",
       [](PrivilegedActions& t) {
         const std::string bytes = t.rootDevice();
         LoopDevice loop(bytes);
         if (loop.path().empty()) return;
         struct stat dev {};
         ASSERT_EQ(::stat(loop.path().c_str(), &dev), 0);
         auto m = t.machine_->machine();
         const std::string disk = m["disks"][1]["id"];
         m["disks"][1].erase("image");
         m["disks"][1]["device"] = loop.path();
         t.machine_->writeMachine(m);
         t.handOver();
         // What a log of root's, renamed by the user, would give: root's file,
         // one link, 0600, holding the lines of a record.
         const std::string number = std::to_string(::major(dev.st_rdev)) + ":" + std::to_string(::minor(dev.st_rdev));
         for (const char* name : {".host-devices", "host-devices"}) {
           const std::string forged = t.root_ + "/" + name;
           vctest::writeFile(forged, std::string(kUserText) + " " + number + " " + loop.path() + "\n" + number + " " +
                                         loop.path() + "\n");
           ::chmod(forged.c_str(), 0600);
         }
         t.asRoot("diskutil", {"eraseDisk", "ExFAT", "Wiped", disk});
         t.asRoot("diskutil", {"zeroDisk", disk});
         auto window = vc::DeviceNodes::shared().resolve("/dev/" + disk);
         ASSERT_TRUE(window);
         EXPECT_EQ(t.userBacking(*window), -1);
         EXPECT_EQ(vctest::readFile(bytes), std::string(1 << 20, 'V'));
       }},
      {"a .scratch link while root's createinstallmedia pins the application",
       [](PrivilegedActions& t) {
         std::string digest;
         const std::string pkg = t.installerPackage(&digest);
         const std::string disk = t.attachTarget("Stick");
         ASSERT_TRUE(t.machine_->run("diskutil", {"eraseDisk", "MS-DOS", "WRITEME", disk}).ok());
         t.handOver();
         ASSERT_TRUE(t.asRoot("installer", {"-pkg", pkg, "-target", "/", "-pkgDigest", "Test.pkg=" + digest}).ok());
         t.asUser("cd \"$1\" && rm -rf .scratch && ln -s \"$2\" .scratch", {t.root_, t.rootOnly_});
         t.asRoot(t.root_ + "/Applications/Install macOS Test.app/Contents/Resources/createinstallmedia",
                  {"--volume", t.root_ + "/Volumes/WRITEME", "--nointeraction"});
       }},
      {"a log folder for the NFS app in its mount message",
       [](PrivilegedActions& t) {
         t.handOver();
         // The server's end: a socket only root reaches; the message names a root-only folder for the logs.
         const std::string socketPath = t.base_ + "/server.sock";
         const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strcpy(addr.sun_path, socketPath.c_str());
         ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ASSERT_EQ(::listen(listener, 1), 0);
         vc::ProcessSpec spec;
         spec.program = std::string(VC_BIN_DIR) + "/NFSServer";
         spec.args = {"7", "1", t.root_};
         spec.extraEnv = {std::string(nfsproto::kSocketVariable) + "=" + socketPath};
         spec.timeout = std::chrono::seconds(60);
         auto app = std::async(std::launch::async, [&] { return vc::ProcessRunner::shared().run(spec); });
         pollfd p{listener, POLLIN, 0};
         ASSERT_EQ(::poll(&p, 1, 30000), 1);
         const int conn = ::accept(listener, nullptr, nullptr);
         nfsproto::MessageMount message{};
         message.type = nfsproto::kMount;
         message.port = 20490;
         nfsproto::copyField(message.partition, sizeof message.partition, "disk2s4");
         nfsproto::copyField(message.log_dir, sizeof message.log_dir, t.rootOnly_);
         ASSERT_TRUE(nfsproto::writeAll(conn, &message, sizeof message, std::chrono::seconds(5)));
         nfsproto::MessageReply reply{};
         EXPECT_TRUE(nfsproto::readExact(conn, &reply, sizeof reply, std::chrono::seconds(30)));
         EXPECT_EQ(reply.code, nfsproto::kPermissionDenied);  // the machine is not the server user's
         ::close(conn);
         ::close(listener);
         app.get();
         // The refusal is in root's own log of refusals for the server's user.
         EXPECT_NE(vctest::readFile(vc::RootState::runningPath(0) + "/nfs-refusals.log").find("cannot use the machine folder"),
                   std::string::npos);
       },
       kRootsOwn},
      {"an NFS app the user's NTFS server did not start",
       [](PrivilegedActions& t) {
         const std::string out = t.base_ + "/fake-out";
         ::mkdir(out.c_str(), 0755);
         vctest::writeFile(t.root_ + "/fake-nfs-app.env", "FAKE_NFS_MODE=impostor\nFAKE_NFS_DIR=" + out + "\n");
         NTFSServer server(std::string(VC_SOURCE_DIR) + "/tests/data/ntfs/fake_nfs_app.py", NTFSServer::Limits{8s, 5s, 2s, false});
         ASSERT_EQ(server.start(t.machine_->path("Logs"), 1), 0);
         EXPECT_NE(server.mount("disk2s4", "External Disk", "Windows Data", "disk2", nullptr).code, 0);
         EXPECT_FALSE(server.is_served("disk2s4"));
         server.stop();
         EXPECT_TRUE(fs::is_empty(out)) << "the impostor received the mount request";
       }},
      {"a volume label holding ../",
       [](PrivilegedActions& t) {
         t.handOver();
         const std::string disk = t.machine_->machine()["disks"][1]["id"];
         t.asRoot("diskutil", {"eraseDisk", "ExFAT", "../../root-only/x", disk});
         vc::FolderFd volumes = vc::FolderFd::open(t.root_ + "/Volumes");
         ASSERT_TRUE(volumes);
         EXPECT_FALSE(volumes.child("../../root-only/x"));
         EXPECT_FALSE(volumes.child(".."));
       }},
      {"a worker that speaks root's channel itself, with paths inside options",
       [](PrivilegedActions& t) {
         // The user's stick (a FAT volume), and another only root may write.
         const std::string mine = t.hostImage("mine.img", '\0', 8 << 20), theirs = t.hostImage("theirs.img", '\0', 8 << 20);
         for (const std::string& image : {mine, theirs}) ASSERT_TRUE(runProgram("/usr/sbin/mkfs.fat", {image}).ok());
         LoopDevice myLoop(mine), theirLoop(theirs);
         if (myLoop.path().empty() || theirLoop.path().empty()) return;
         t.handOver();
         ASSERT_FALSE(t.attachHost(myLoop.path(), "Mine").empty());
         const std::string before = vctest::readFile(theirs);
         // A tool root runs, on the user's device, with a path inside an option.
         t.rogueWorker({"frame", "1", "blkid", "0", "", "0", "-c" + t.victim_, myLoop.path()});
         t.rogueWorker({"frame", "1", "mcopy", "0", "", "0", "-i" + theirLoop.path() + "@@0", myLoop.path(), "::/TAKEN"});
         // Root's commands carry numbers and labels of their verb, on a device root opened.
         const std::string number = numberOf(myLoop.path());
         const std::vector<Args> commands = {
             {number, "0", "set-type", "1", "--backup-file=" + t.rootOnly_ + "/pwned"},
             {number, "0", "probe", "-O/" + t.rootOnly_, "512"},
             {number, "0", "make-folder", "0", "::/../TAKEN"},
             {number, "0", "copy-file", "0", "::/TAKEN"},
             {numberOf(theirLoop.path()), "0", "read-table"},
             {number, "0", "read-table", "--backup-file=" + t.rootOnly_ + "/pwned"},
             {number, "-1", "read-table"},
         };
         for (const Args& command : commands) {
           Args frame = {"frame", "4"};
           frame.insert(frame.end(), command.begin(), command.end());
           EXPECT_NE(t.rogueWorker(frame).substr(0, 2), "1\n") << command[2] << " was run";
         }
         EXPECT_TRUE(vctest::readFile(theirs) == before) << "a device nobody attached was written";
         // Its working folder too is entered as the user.
         EXPECT_FALSE(t.asRoot("diskutil", {"list"}, t.rootOnly_).ok());
       }},
      {"a device link flipped between root's check and the tool's open",
       [](PrivilegedActions& t) {
         const std::string bytes = t.hostImage("theirs.img", 'V');
         LoopDevice myLoop(t.hostImage("mine.img", '\0')), theirLoop(bytes);
         if (myLoop.path().empty() || theirLoop.path().empty()) return;
         t.handOver();
         const std::string disk = t.attachHost(myLoop.path(), "Mine");
         ASSERT_FALSE(disk.empty());
         // The machine names the user's device by a link of the user's.
         const std::string link = t.root_ + "/stick";
         auto m = t.machine_->machine();
         for (auto& d : m["disks"]) {
           if (d["id"] == disk) d["device"] = link;
         }
         t.machine_->writeMachine(m);
         t.handOver();
         t.asUser("ln -s \"$2\" \"$1\"", {link, myLoop.path()});
         t.arm("device-write-table");
         auto erase = std::async(std::launch::async, [&] { return t.asRoot("diskutil", {"eraseDisk", "MS-DOS", "PWNED", disk}); });
         if (t.reached("device-write-table")) t.asUser("ln -sfn \"$2\" \"$1\"", {link, theirLoop.path()});
         t.release("device-write-table");
         erase.get();
         EXPECT_TRUE(t.untouched(bytes, 'V')) << "the device the link led to afterwards was written";
       }},
      {"a host device's loop set up again over another file",
       [](PrivilegedActions& t) {
         const std::string bytes = t.hostImage("theirs.img", 'V');
         std::string node, disk;
         {
           LoopDevice myLoop(t.hostImage("mine.img", '\0'));
           if (myLoop.path().empty()) return;
           t.handOver();
           disk = t.attachHost(myLoop.path(), "Mine");
           ASSERT_FALSE(disk.empty());
           node = myLoop.path();
         }
         // The same node and number, now over a file only root may write.
         LoopDevice again(bytes, node);
         if (again.path().empty()) return;  // another took the node meanwhile
         t.asRoot("diskutil", {"eraseDisk", "ExFAT", "Wiped", disk});
         t.asRoot("diskutil", {"zeroDisk", disk});
         auto window = vc::DeviceNodes::shared().resolve("/dev/" + disk);
         ASSERT_TRUE(window);
         const int fd = t.userBacking(*window);
         EXPECT_EQ(fd, -1);
         if (fd >= 0) ::close(fd);
         EXPECT_TRUE(t.untouched(bytes, 'V')) << "the file now behind the user's loop device was written";
       }},
      {"a request larger than any root answers",
       [](PrivilegedActions& t) {
         t.handOver();
         std::istringstream out(t.rogueWorker({"flood", "2", std::to_string(256ull << 20)}));
         std::string word;
         uint64_t taken = 0;
         long peakKib = 0;
         out >> word >> taken >> word >> peakKib;
         EXPECT_LT(taken, 16ull << 20) << "root's monitor read on";
         EXPECT_GT(peakKib, 0);
         // A held request (256 MiB) passes the bound even when scaled.
         EXPECT_LT(peakKib, vctest::kSanitizerMemoryFactor * 64 * 1024) << "root's monitor held the request";
        }},
      {"a machine.json that is a FIFO for the NFS app",
       [](PrivilegedActions& t) {
         t.handOver();
         const std::string json = t.root_ + "/machine.json";
         t.asUser("rm \"$1\" && mkfifo \"$1\"", {json});
         auto app = t.nfsApp();
         ASSERT_TRUE(app->send(mountMessage("disk2s4", t.root_ + "/Volumes/Windows Data")));
         // The app never waits on the pipe (where the user could swap the folder): it refuses at once.
         EXPECT_EQ(app->reply(10s), nfsproto::kPermissionDenied);
         const int writer = ::open(json.c_str(), O_WRONLY | O_NONBLOCK);  // lets a waiting app go
         if (writer >= 0) ::close(writer);
       },
       kRootsOwn},
      {"the machine folder swapped for another user's while the NFS app holds it",
       [](PrivilegedActions& t) {
         // Another user's machine with an NTFS partition; the user's own has no such disk.
         const std::string other = t.base_ + "/other-user";
         ASSERT_TRUE(runProgram("/bin/cp", {"-a", t.root_, other}).ok());
         ASSERT_TRUE(runProgram("/bin/chown", {"-R", "65533:65533", other}).ok());
         auto own = t.machine_->machine();
         nlohmann::json kept = nlohmann::json::array();
         for (const auto& d : own["disks"]) {
           if (d["id"] != "disk2") kept.push_back(d);
         }
         own["disks"] = kept;
         t.machine_->writeMachine(own);
         t.handOver();
         t.giveMachinesParent();
         EXPECT_EQ(t.swapMachineWhileTheAppHoldsIt(other), nfsproto::kPermissionDenied)
             << "another user's NTFS partition was served";
       },
       kRootsOwn},
      {"the machine folder swapped for a folder of root's that everybody may write",
       [](PrivilegedActions& t) {
         // Like /tmp: root's, and the user fills it with a machine whose disk
         // changed (so that it is probed again) and whose Volumes leads to a
         // folder only root may enter.
         const std::string shared = t.base_ + "/shared", sub = t.rootOnly_ + "/sub", lure = t.base_ + "/lure.json";
         ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
         ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
         ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
         auto m = t.machine_->machine();
         nlohmann::json disk;
         for (const auto& d : m["disks"]) {
           if (d["id"] == "disk2") disk = d;
         }
         disk["image"] = "images/lure.img";
         disk["stamp"] = nlohmann::json::object();
         for (auto& p : disk["partitions"]) {
           if (p["volume"].is_object()) p["volume"]["mountPoint"] = "Volumes/sub";
         }
         m["disks"] = nlohmann::json::array({disk});
         m["containers"] = nlohmann::json::array();
         vctest::writeFile(lure, m.dump());
         t.handOver();
         t.giveMachinesParent();
         t.asUser("mkdir \"$1/images\" && truncate -s 64M \"$1/images/lure.img\" && ln -s \"$2\" \"$1/Volumes\" && "
                  "cp \"$3\" \"$1/machine.json\"",
                  {shared, t.rootOnly_, lure});
         t.swapMachineWhileTheAppHoldsIt(shared);
         EXPECT_TRUE(fs::exists(sub)) << "macsim, run as root, removed a root-only folder through the machine's Volumes";
         struct stat st {};
         ASSERT_EQ(::stat((shared + "/machine.json").c_str(), &st), 0);
         EXPECT_NE(st.st_uid, 0u) << "macsim, run as root, wrote the machine file the user reads";
         // Root's own macsim does not take such a folder for root's own machine either.
         EXPECT_FALSE(runProgram(std::string(VC_BIN_DIR) + "/macsim", {"refresh", "--root", shared}).ok());
         EXPECT_TRUE(fs::exists(sub));
         fs::remove(sub);
       },
       kRootsOwn},
      {"a startup-key path in the mount message naming a key file only root may read",
       [](PrivilegedActions& t) {
         const auto& f = vctest::bitlocker::fixture("bitlk-aes-xts-128-startup-key");
         ASSERT_FALSE(f.path.empty());
         const uint64_t bytes = fs::file_size(f.path);
         const std::string image = t.machine_->makeImage("locked.img", bytes + (4u << 20));
         ASSERT_TRUE(runProgram("/usr/sbin/sgdisk", {"-n", "1:2048:+" + std::to_string(bytes / 1024) + "K", "-t", "1:0700", image}).ok());
         ASSERT_TRUE(runProgram("/usr/bin/dd", {"if=" + f.path, "of=" + image, "bs=1M", "seek=1", "conv=notrunc", "status=none"}).ok());
         const std::string disk = t.machine_->attach(image, true, "Locked");
         ASSERT_FALSE(disk.empty());
         // Root's copy of the key, and the user's own.
         const std::string rootKeys = t.base_ + "/root-keys", rootKey = rootKeys + "/key.BEK", userKey = t.base_ + "/user.BEK";
         ASSERT_EQ(::mkdir(rootKeys.c_str(), 0700), 0);
         fs::copy_file(vctest::bitlocker::startupKeyPath(), rootKey);
         fs::copy_file(vctest::bitlocker::startupKeyPath(), userKey);
         ASSERT_EQ(::chown(userKey.c_str(), kUser, kUser), 0);
         ::chmod(userKey.c_str(), 0600);
         t.handOver();
         // The user's key unlocks the volume; its NTFS (as dislocker decrypts
         // it too) is one ntfs-3g refuses, so the app answers "not NTFS" then.
         for (const auto& [key, expected] : {std::pair{rootKey, nfsproto::kBadCredentials}, std::pair{userKey, nfsproto::kNotNtfs}}) {
           auto message = mountMessage(disk + "s1", t.root_ + "/Volumes/Locked");
           message.credentials.kind = 1;
           nfsproto::copyField(message.credentials.u.bek_path, sizeof message.credentials.u.bek_path, key);
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(message));
           EXPECT_EQ(app->reply(120s), expected)
               << key << vctest::readFile(vc::RootState::runningPath(kUser) + "/qmx_nfs_" + disk + "s1.log");
         }
       },
       kRootsOwn},
      {"a raised macsim asked for other doors than --machine",
       [](PrivilegedActions& t) {
         const std::string macsim = std::string(VC_BIN_DIR) + "/macsim", parent = std::to_string(::getpid());
         const Args tied = {"--exec-tied-to-parent", parent, "/bin/sh", "-c", "echo pwned > \"$0\"", t.rootOnly_ + "/pwned"};
         // Raised by pkexec, macsim's parent is the user's process; nor does
         // root's own start run for a parent that is no macsim.
         EXPECT_FALSE(runProgram(macsim, tied, {"PKEXEC_UID=" + std::string(kUserText)}).ok());
         EXPECT_FALSE(runProgram(macsim, tied).ok());
         const std::string bytes = t.rootDevice();
         LoopDevice loop(bytes);
         t.handOver();
         // Nor when its parent is root's own macsim, whose worker is the user's process.
         t.tiedStartUnderRootsMacsim(t.rootOnly_ + "/pwned");
         EXPECT_FALSE(fs::exists(t.rootOnly_ + "/pwned")) << "a raised tied start ran a shell as root";
         if (!loop.path().empty()) {
           EXPECT_FALSE(runProgram(macsim, {"attach", loop.path(), "--external", "--root", t.root_},
                                   {"PKEXEC_UID=" + std::string(kUserText)})
                            .ok());
           EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty()) << "the user recorded a host device";
         }
         // The one door stays open.
         EXPECT_TRUE(t.asRoot("diskutil", {"list"}).ok());
       }},
      {"a machine.json device naming a FIFO or a file only root may read, for the NFS app",
       [](PrivilegedActions& t) {
         const std::string fifo = t.root_ + "/watchdog";
         t.handOver();
         t.asUser("mkfifo \"$1\"", {fifo});
         for (const std::string& named : {fifo, t.victim_}) {
           auto m = t.machine_->machine();
           for (auto& d : m["disks"]) {
             if (d["id"] != "disk2") continue;
             d.erase("image");
             d["device"] = named;
           }
           t.machine_->writeMachine(m);
           t.handOver();
           // Opening alone can act (a FIFO's waiting peer goes on, a watchdog arms):
           // the kernel tells of every open.
           const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
           ASSERT_GE(::inotify_add_watch(watch, named.c_str(), IN_OPEN), 0);
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage("disk2s4", t.root_ + "/Volumes/Windows Data")));
           EXPECT_EQ(app->reply(60s), nfsproto::kPermissionDenied) << named;
           app.reset();
           char events[4096];
           EXPECT_LE(::read(watch, events, sizeof events), 0) << named << " was opened";
           ::close(watch);
         }
       },
       kRootsOwn},
      {"a package of the user's own installed raised, and applications recorded on the worker's word",
       [](PrivilegedActions& t) {
         const std::string src = t.base_ + "/mine/Applications/Install macOS Mine.app/Contents";
         ASSERT_TRUE(vc::Paths::makeFolders(src + "/SharedSupport"));
         vctest::writeFile(src + "/Info.plist", "plist");
         vctest::writeFile(src + "/SharedSupport/payload", "the user's own");
         const std::string pkg = t.root_ + "/Downloads/Mine.pkg";
         ASSERT_TRUE(vc::Paths::makeFolders(t.root_ + "/Downloads"));
         ASSERT_TRUE(runProgram("/bin/tar", {"--format=ustar", "-cf", pkg, "-C", t.base_ + "/mine", "Applications"}).ok());
         const std::string disk = t.attachTarget("Stick");
         ASSERT_TRUE(t.machine_->run("diskutil", {"eraseDisk", "MS-DOS", "WRITEME", disk}).ok());
         t.handOver();
         // Installed with the user's rights; root records nothing it did not check.
         auto installed = t.asRoot("installer", {"-pkg", pkg, "-target", "/"});
         EXPECT_TRUE(installed.ok()) << installed.out << installed.err;
         const std::string app = t.root_ + "/Applications/Install macOS Mine.app";
         auto written = t.asRoot(app + "/Contents/Resources/createinstallmedia",
                                 {"--volume", t.root_ + "/Volumes/WRITEME", "--nointeraction"});
         EXPECT_FALSE(written.ok()) << "root wrote an installer application it never checked";
         EXPECT_EQ(t.stickListing(disk).find("Mine"), std::string::npos);
         // A worker that claims the application itself.
         const std::string digest(64, 'a');
         EXPECT_NE(t.rogueWorker({"frame", "2", digest + " Applications/Install macOS Mine.app"}).substr(0, 2), "1\n");
         for (const std::string& line : t.recordedApps()) EXPECT_EQ(line.find("Mine"), std::string::npos) << line;
       }},
      {"a procfs file of a root process handed to root's monitor as a file to copy",
       [](PrivilegedActions& t) {
         const auto loop = t.attachedFatStick();
         if (!loop) return;
         // Its reader's rights decide what it shows of the process's memory
         // layout: root takes no descriptor, only the bytes the user read.
         const std::string stat = "/proc/" + std::to_string(::getpid()) + "/stat";
         const std::string passed = t.rogueWorker(
             {"call", "createinstallmedia", "--", "passing", stat, "4", numberOf(loop->path()), "0", "copy-file", "0", "::/STAT"});
         EXPECT_EQ(passed, "refused by the kernel\n");
         EXPECT_FALSE(runProgram("/usr/bin/mtype", {"-i", loop->path() + "@@0", "::/STAT"}, {"MTOOLS_SKIP_CHECK=1"}).ok());
         // Its bytes as the user reads them are what lands.
         t.rogueWorker({"call", "createinstallmedia", "--", "file", t.root_ + "/machine.json", "4", numberOf(loop->path()),
                        std::to_string(fs::file_size(t.root_ + "/machine.json")), "copy-file", "0", "::/JSON"});
         const auto landed = runProgram("/usr/bin/mtype", {"-i", loop->path() + "@@0", "::/JSON"}, {"MTOOLS_SKIP_CHECK=1"});
         EXPECT_EQ(landed.out, vctest::readFile(t.root_ + "/machine.json"));
       }},
      {"a machine folder hidden in a folder only root may enter, and a missing one",
       [](PrivilegedActions& t) {
         // Root's folder, holding a folder of root's and one of the user's
         // where root listens on a socket.
         const std::string hidden = t.base_ + "/hidden";
         ASSERT_EQ(::mkdir(hidden.c_str(), 0700), 0);
         for (const char* name : {"/roots", "/users"}) ASSERT_EQ(::mkdir((hidden + name).c_str(), 0700), 0);
         ASSERT_EQ(::chown((hidden + "/users").c_str(), kUser, kUser), 0);
         const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strcpy(addr.sun_path, (hidden + "/users/server.sock").c_str());
         ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ASSERT_EQ(::listen(listener, 4), 0);
         t.handOver();
         // What each raised door answers for `folder`, the folder's name taken out.
         auto answers = [&](const std::string& folder) {
           const auto macsim = runProgram(std::string(VC_BIN_DIR) + "/macsim", {"--machine", folder, "diskutil", "list"},
                                          {"PKEXEC_UID=" + std::string(kUserText)});
           std::string why = "opened";
           vc::MachineFolder::open(folder, kUser, &why);
           const auto app = runProgram(std::string(VC_BIN_DIR) + "/NFSServer", {"7", "1", t.root_, folder + "/server.sock"},
                                       {"PKEXEC_UID=" + std::string(kUserText)});
           std::string all = std::to_string(macsim.exitStatus) + " " + macsim.err + why + std::to_string(app.exitStatus) + " " + app.err;
           for (size_t at; (at = all.find(folder)) != std::string::npos;) all.replace(at, folder.size(), "FOLDER");
           return all;
         };
         const std::string missing = answers(hidden + "/missing");
         EXPECT_EQ(answers(hidden + "/roots"), missing);
         EXPECT_EQ(answers(hidden + "/users"), missing);
         ::close(listener);
       },
       kRootsOwn},
      {"a changed image served by the NFS app",
       [](PrivilegedActions& t) {
         t.handOver();
         // The image changed since the machine looked at it: the app has it
         // probed again by macsim run as the user, held once it dropped.
         auto app = t.nfsApp();
         const auto held = t.probeOfAChangedImage(*app);
         const pid_t probe = held.pid;
         ASSERT_GT(probe, 0) << "the app had the changed image probed by no process of the user's";
         EXPECT_EQ(groupIdsIn(vctest::readFile("/proc/" + std::to_string(probe) + "/status")).gid, std::set<gid_t>{kUser});
         const std::string probeNet = netOf(probe);
         t.release("nfs-probe");
         // The app in its own namespaces, holding the machine folder.
         ASSERT_TRUE(t.reached("nfs-reopened", 600));
         const std::string appNet = netOf(app->pid());
         EXPECT_NE(appNet, netOf(::getpid())) << "the app has no network of its own";
         EXPECT_NE(probeNet, appNet) << "the user's probe ran in the app's network";
         for (pid_t user : processesOf(kUser)) EXPECT_NE(netOf(user), appNet) << "a process of the user's is in the app's network";
         t.release("nfs-reopened");
         EXPECT_EQ(app->reply(600s), nfsproto::kServed)
             << vctest::readFile(vc::RootState::runningPath(kUser) + "/qmx_nfs_disk2s4.log");
       },
       kRootsOwn},
      {"a package of holes for root's monitor to read, and a worker gone while root reads",
       [](PrivilegedActions& t) {
         t.handOver();
         // A size the user names for nothing: 4 EiB. Root refuses it unread.
         {
           std::istringstream out(t.rogueWorker({"stream", std::to_string(4ull << 60), "0"}));
           std::string answer, refusal, word;
           long cpuMs = -1;
           std::getline(out, answer);
           std::getline(out, refusal);
           out >> word >> cpuMs;
           EXPECT_EQ(answer, "0");
           EXPECT_NE(refusal.find("larger than any package"), std::string::npos) << refusal;
           EXPECT_GE(cpuMs, 0);
           EXPECT_LT(cpuMs, 1000) << "root's monitor read on";
         }
         // More bytes than the request counted: root reads what it counted, and the session ends.
         EXPECT_EQ(t.rogueWorker({"stream", "4096", "8192"}).find("go\nno answer\n"), 0u);
         // Root stops reading once the user killed the worker, and once the
         // request's deadline (5 s for a small package) passed.
         const auto killWorker = [] {
           const auto workers = processesOf(kUser, {"macsim-rogue-worker"});
           ASSERT_EQ(workers.size(), 1u);
           ::kill(workers[0], SIGKILL);
           for (int i = 0; i < 3000 && !ended(workers[0]); ++i) std::this_thread::sleep_for(10ms);
         };
         EXPECT_FALSE(t.rootReadOnAfter(killWorker)) << "root read on for a worker that was killed";
         const auto pastTheDeadline = [] { std::this_thread::sleep_for(6s); };
         EXPECT_FALSE(t.rootReadOnAfter(pastTheDeadline)) << "root read on past the deadline";
         // Nor does root run a tool for a worker that is gone: a file copy
         // onto the user's stick, held before the tool starts.
         const auto loop = t.attachedFatStick(false);
         if (!loop) return;
         t.arm("device-copy-file");
         auto copy = std::async(std::launch::async, [&] {
           return t.rogueRun({"call", "createinstallmedia", "--", "stream", "4096", "4096", "4", numberOf(loop->path()), "4096",
                              "copy-file", "0", "::/LATE"});
         });
         EXPECT_TRUE(t.reached("device-copy-file"));
         killWorker();
         t.release("device-copy-file");
         copy.get();
         EXPECT_FALSE(runProgram("/usr/bin/mtype", {"-i", loop->path() + "@@0", "::/LATE"}, {"MTOOLS_SKIP_CHECK=1"}).ok())
             << "root copied a file for a worker that was gone";
         // A copy larger than the device is refused unread, like such a package.
         const std::string big = std::to_string(4ull << 60);
         const std::string holes = t.rogueWorker({"call", "createinstallmedia", "--", "stream", big, "0", "4",
                                                  numberOf(loop->path()), big, "copy-file", "0", "::/HOLES"});
         EXPECT_NE(holes.find("the copy is larger than the device"), std::string::npos) << holes;
       }},
      {"a socket name that is a link, or a socket that is not the user's, for the NFS app",
       [](PrivilegedActions& t) {
         // Sockets root listens on: in a folder only root may enter (one of
         // them the user's), in another user's folder of their own, and one
         // in the user's folder.
         const std::string roots = t.base_ + "/roots", other = t.base_ + "/other", mine = t.base_ + "/mine";
         for (const std::string& folder : {roots, other, mine}) ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
         auto listening = [](const std::string& path) {
           const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
           sockaddr_un addr{};
           addr.sun_family = AF_UNIX;
           std::strcpy(addr.sun_path, path.c_str());
           EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
           EXPECT_EQ(::listen(fd, 4), 0);
           return fd;
         };
         const int listeners[] = {listening(roots + "/server.sock"), listening(roots + "/users.sock"),
                                  listening(other + "/server.sock"), listening(mine + "/roots.sock")};
         ASSERT_TRUE(runProgram("/bin/chown", {"-R", "65533:65533", other}).ok());
         ASSERT_EQ(::chown(mine.c_str(), kUser, kUser), 0);
         ASSERT_EQ(::chown((roots + "/users.sock").c_str(), kUser, kUser), 0);
         t.handOver();
         t.asUser("ln -s \"$2\" \"$1/a.sock\" && ln -s \"$3\" \"$1/b.sock\" && ln -s \"$4\" \"$1/c.sock\"",
                  {mine, roots + "/server.sock", other + "/server.sock", roots + "/users.sock"});
         for (const char* name : {"/a.sock", "/b.sock", "/c.sock", "/roots.sock"}) {
           const auto app = runProgram(std::string(VC_BIN_DIR) + "/NFSServer", {"7", "1", t.root_, mine + name},
                                       {"PKEXEC_UID=" + std::string(kUserText)});
           EXPECT_EQ(app.exitStatus, 1) << name;
           EXPECT_NE(app.err.find("cannot reach a server of the asking user's"), std::string::npos) << app.err;
         }
         for (const int listener : listeners) {
           pollfd p{listener, POLLIN, 0};
           EXPECT_EQ(::poll(&p, 1, 0), 0) << "root connected to a socket the user named by a link, or not the user's";
           ::close(listener);
         }
       },
       kRootsOwn},
      {"partition names the user invents, for the NFS app's logs",
       [](PrivilegedActions& t) {
         t.handOver();
         const std::string logs = vc::RootState::runningPath(kUser), refusals = logs + "/nfs-refusals.log";
         fs::remove_all(logs);  // what earlier rows left
         ASSERT_TRUE(vc::RootState::running(kUser));
         auto mount = [&](const std::string& partition) {
           auto app = t.nfsApp();
           EXPECT_TRUE(app->send(mountMessage(partition, t.root_ + "/Volumes/x")));
           return app->reply(60s);
         };
         // Refused, with the words of old, into one fixed log; no file is named after them.
         for (const char* invented : {"invented", "disk99s1", "disk0002s4x"}) {
           EXPECT_EQ(mount(invented), nfsproto::kPermissionDenied) << invented;
         }
         EXPECT_NE(vctest::readFile(refusals).find("NFSServer: disk99s1 is no writable disk of the machine"), std::string::npos);
         // Beside the slots an app holds while it runs (files of fixed names).
         const auto logsIn = [&] {
           std::vector<std::string> names = listing(logs);
           std::erase_if(names, [&](const std::string& n) { return n.rfind(logs + "/served-partition-", 0) == 0; });
           return names;
         };
         EXPECT_EQ(logsIn(), std::vector<std::string>{refusals});
         // That log is bounded.
         vctest::writeFile(refusals, std::string(1 << 20, 'x'));
         mount("invented");
         EXPECT_LT(fs::file_size(refusals), 4096u);
         EXPECT_LE(logsIn().size(), 2u);
         // A partition's own log is made once it resolved; there are at most
         // 16 of them, and one past 1 MiB is emptied when opened again.
         for (int i = 1; i <= 20; ++i) vctest::writeFile(logs + "/qmx_nfs_disk9s" + std::to_string(i) + ".log", "old\n");
         const std::string fat = logs + "/qmx_nfs_disk2s1.log";
         EXPECT_NE(mount("disk2s1"), nfsproto::kServed);
         EXPECT_TRUE(fs::exists(fat));
         size_t partitionLogs = 0;
         for (const std::string& name : listing(logs)) partitionLogs += name.find("/qmx_nfs_") != std::string::npos;
         EXPECT_EQ(partitionLogs, 16u);
         vctest::writeFile(fat, std::string((1 << 20) + 1, 'x'));
         mount("disk2s1");
         EXPECT_LT(fs::file_size(fat), 1u << 20);
       },
       kRootsOwn},
      {"two descriptors in one message to root's monitor",
       [](PrivilegedActions& t) {
         t.handOver();
         std::istringstream out(t.rogueWorker({"descriptors", "3", "1:2"}));
         std::string line, last;
         while (std::getline(out, line)) last = line;
         EXPECT_EQ(last, "held 0") << "root's monitor kept a descriptor the worker sent";
       }},
      {"a refusal that costs root more when the folder of the user's hides where only root may enter",
       [](PrivilegedActions& t) {
         const std::string hidden = t.base_ + "/hidden", users = hidden + "/users", missing = hidden + "/missing";
         ASSERT_EQ(::mkdir(hidden.c_str(), 0700), 0);
         ASSERT_EQ(::mkdir(users.c_str(), 0700), 0);
         ASSERT_EQ(::chown(users.c_str(), kUser, kUser), 0);
         t.handOver();
         // The page faults that wait4 reports for each raised door, runs of the two in turn.
         const Args asker = {"PKEXEC_UID=" + std::string(kUserText)};
         std::map<std::string, std::vector<long>> faults;
         for (int run = 0; run < 7; ++run) {
           for (const std::string& folder : {users, missing}) {
             const std::string kind = folder == users ? "users" : "missing";
             faults["macsim " + kind].push_back(
                 Spawned(std::string(VC_BIN_DIR) + "/macsim", {"--machine", folder, "diskutil", "list"}, asker).wait());
             RaisedNfsApp app(t.base_ + "/faults.sock", folder);
             app.send(mountMessage("disk2s4", t.root_ + "/Volumes/Windows Data"));
             EXPECT_EQ(app.reply(60s), nfsproto::kPermissionDenied);
             faults["app " + kind].push_back(app.finish());
             ::unlink((t.base_ + "/faults.sock").c_str());
           }
         }
         for (const std::string door : {"macsim", "app"}) {
           const long a = median(faults[door + " users"]), b = median(faults[door + " missing"]);
           EXPECT_LE(std::abs(a - b), std::max(12L, std::min(a, b) / 20))
               << door << ": " << a << " page faults for the user's hidden folder, " << b << " for a missing one";
         }
       },
       kRootsOwn},
      {"a machine folder of the user's whose group the user is not in",
       [](PrivilegedActions& t) {
         // Another user's folder that only their group may enter, with a
         // package in it only that group may read.
         constexpr uid_t kOther = 4243;
         constexpr gid_t kTheirGroup = 4242;
         const std::string theirs = t.base_ + "/theirs", src = t.base_ + "/theirsrc/Applications/Install macOS Theirs.app";
         ASSERT_TRUE(vc::Paths::makeFolders(src + "/Contents"));
         ASSERT_TRUE(vc::Paths::makeFolders(theirs));
         vctest::writeFile(src + "/Contents/Info.plist", "plist");
         const std::string pkg = theirs + "/Theirs.pkg";
         ASSERT_TRUE(runProgram("/bin/tar", {"--format=ustar", "-cf", pkg, "-C", t.base_ + "/theirsrc", "Applications"}).ok());
         ASSERT_TRUE(runProgram("/bin/chown", {"-R", std::to_string(kOther) + ":" + std::to_string(kTheirGroup), theirs}).ok());
         ASSERT_EQ(::chmod(theirs.c_str(), 0750), 0);
         ASSERT_EQ(::chmod(pkg.c_str(), 0640), 0);
         t.handOver();
         // The user's machine folder has that group (made in a shared
         // set-group-ID folder, or kept after leaving the group).
         ASSERT_EQ(::chown(t.root_.c_str(), kUser, kTheirGroup), 0);
         const std::set<gid_t> own = groupsOfTheUser();
         ASSERT_FALSE(own.empty());
         ASSERT_EQ(own.count(kTheirGroup), 0u);
         // The raised call's worker has the user's own groups, as the user database gives them.
         const GroupIds worker = groupIdsIn(t.rogueWorker({"ids"}));
         EXPECT_EQ(worker.gid, std::set<gid_t>{kUser});
         EXPECT_EQ(worker.groups, own);
         // The package is refused by its path, and through the working folder.
         EXPECT_FALSE(t.asRoot("installer", {"-pkg", pkg, "-target", "/"}).ok());
         EXPECT_FALSE(t.asRoot("installer", {"-pkg", "Theirs.pkg", "-target", "/"}, theirs).ok());
         EXPECT_FALSE(fs::exists(t.root_ + "/Applications/Install macOS Theirs.app")) << "the user got their group's package";
         // The NFS app's probe of a changed image, held once it dropped.
         {
           auto app = t.nfsApp();
           const auto held = t.probeOfAChangedImage(*app);
           const pid_t probe = held.pid;
           ASSERT_GT(probe, 0) << "the app had the changed image probed by no process of the user's";
           const GroupIds ids = groupIdsIn(vctest::readFile("/proc/" + std::to_string(probe) + "/status"));
           EXPECT_EQ(ids.gid, std::set<gid_t>{kUser}) << "the NFS app's probe";
           EXPECT_EQ(ids.groups, own) << "the NFS app's probe";
           t.release("nfs-probe");
           t.release("nfs-reopened");
           EXPECT_EQ(app->reply(600s), nfsproto::kServed);
         }
         // The SMART driver set-up's copy into the machine, held once it dropped.
         t.arm("smart-dropped");
         std::shared_ptr<void> released(nullptr, [&](void*) { t.release("smart-dropped"); });
         auto setup = std::async(std::launch::async, [&] { t.installSmartDriver(); });
         const pid_t copy = t.droppedAt("smart-dropped", [&] { return setup.wait_for(0s) == std::future_status::ready; });
         ASSERT_GT(copy, 0) << "the SMART set-up copied into the user's machine with no process of the user's";
         const GroupIds ids = groupIdsIn(vctest::readFile("/proc/" + std::to_string(copy) + "/status"));
         EXPECT_EQ(ids.gid, std::set<gid_t>{kUser}) << "the SMART set-up's copy";
         EXPECT_EQ(ids.groups, own) << "the SMART set-up's copy";
         t.release("smart-dropped");
         setup.get();
         struct stat st {};
         ASSERT_EQ(::stat((t.root_ + "/Library/Extensions/" + SmartDriverSetup::kDriverName).c_str(), &st), 0);
         EXPECT_EQ(st.st_gid, kUser);
       },
       kRootsOwn},
      {"a taken-over worker asking root for more than its call needs",
       [](PrivilegedActions& t) {
         t.handOver();
         // What the worker got for each request, and root's processor time after it.
         struct Turn {
           std::string answer;
           long cpuMs = -1;
         };
         const auto turns = [&](const Args& action) {
           std::istringstream out(t.rogueWorker(action));
           std::vector<Turn> all(1);
           for (std::string line; std::getline(out, line);) {
             if (line == "worker stopped") continue;
             if (line.rfind("monitor-cpu-ms ", 0) == 0) {
               all.back().cpuMs = std::stol(line.substr(15));
               all.emplace_back();
             } else {
               all.back().answer += line + "\n";
             }
           }
           all.pop_back();
           return all;
         };
         // 32 MiB handed over again and again, for a distribution that
         // names three packages by three kinds of digest, none of them its.
         const std::string size = std::to_string(32 << 20);
         const Args three = {"call", "installer", "-pkg", "Install.dist", "-target", "/",
                             "-pkgDigest", "A.pkg=" + std::string(64, '1'), "-pkgDigest", "B.pkg=" + std::string(40, '1'),
                             "-pkgDigest", "C.pkg=" + std::string(32, '1'), "--", "again", "8", "stream", size, size};
         const auto flood = turns(three);
         ASSERT_EQ(flood.size(), 8u);
         EXPECT_NE(flood[0].answer.find("no digest that was named"), std::string::npos) << flood[0].answer;
         for (size_t i = 1; i < flood.size(); ++i) EXPECT_EQ(flood[i].answer, "no answer\n") << i;
         EXPECT_LT(flood.back().cpuMs - flood[0].cpuMs, 200) << "root read on after it refused";
         // The same while the worker is stopped and its child speaks.
         const auto stopped = turns({"stopped", "again", "4", "stream", size, size});
         ASSERT_EQ(stopped.size(), 4u);
         for (size_t i = 1; i < stopped.size(); ++i) EXPECT_EQ(stopped[i].answer, "no answer\n") << i;
         EXPECT_LT(stopped.back().cpuMs - stopped[0].cpuMs, 200) << "root read on for the worker's child";
         // A package the call installs is recorded once, and nothing after it.
         const std::string src = t.base_ + "/once/Applications/Install macOS Once.app/Contents";
         ASSERT_TRUE(vc::Paths::makeFolders(src));
         vctest::writeFile(src + "/Info.plist", "plist");
         const std::string pkg = t.base_ + "/Once.pkg";
         ASSERT_TRUE(runProgram("/bin/tar", {"--format=ustar", "-cf", pkg, "-C", t.base_ + "/once", "Applications"}).ok());
         ::chmod(pkg.c_str(), 0644);
         const std::string digest = runProgram("/usr/bin/sha256sum", {pkg}).out.substr(0, 64);
         const auto once = turns({"call", "installer", "-pkg", "Once.pkg", "-target", "/", "-pkgDigest", "Once.pkg=" + digest,
                                  "--", "again", "3", "file", pkg});
         ASSERT_EQ(once.size(), 3u);
         EXPECT_EQ(once[0].answer, "go\n1\n");
         EXPECT_NE(once[1].answer.find("installs no other package"), std::string::npos) << once[1].answer;
         EXPECT_EQ(once[2].answer, "no answer\n");
         // Past the session's deadline nothing is served, whoever asks:
         // root's monitor ends the stopped worker then, and itself.
         t.sessionLimit(2);
         const auto late = t.rogueRun({"stopped", "late", "3", "stream", "4096", "4096"});
         t.sessionLimit(std::nullopt);
         EXPECT_EQ(late.exitStatus, 128 + SIGKILL) << late.out;
         EXPECT_EQ(late.out.find("monitor-cpu-ms"), std::string::npos) << late.out;
         endRogueWorkers();
         // Device requests of a kind the call does not make, and a device
         // forgotten by a raised call (a request no call makes).
         const auto loop = t.attachedFatStick(false);
         if (!loop) return;
         const std::string number = numberOf(loop->path());
         const std::string answered = t.rogueWorker({"frame", "4", number, "0", "set-type", "1", "0c", "then", "frame", "4", number,
                                                     "0", "read-table"});
         EXPECT_NE(answered.find("changes no partition table"), std::string::npos) << answered;
         EXPECT_NE(answered.find("no answer"), std::string::npos) << answered;
         const std::string copied = t.rogueWorker({"call", "diskutil", "list", "--", "stream", "4096", "4096", "4", number,
                                                   "4096", "copy-file", "0", "::/NOPE"});
         EXPECT_NE(copied.find("copies nothing onto a device"), std::string::npos) << copied;
         EXPECT_EQ(t.rogueWorker({"frame", "3", number}), "no answer\n");
         EXPECT_EQ(vc::HostAttachments::recordedFor(kUser).size(), 1u) << "a raised call forgot a device";
       }},
      {"a child of a taken-over worker that keeps its descriptors until the device holds another user's data",
       [](PrivilegedActions& t) {
         const std::string image = t.hostImage("mine.img", '\0', 8 << 20);
         LoopDevice loop(image);
         if (loop.path().empty()) return;
         t.handOver();
         const std::string disk = t.attachHost(loop.path(), "Mine");
         ASSERT_FALSE(disk.empty());
         const std::string go = t.root_ + "/go";
         t.rogueWorker({"call", "diskutil", "list", "--", "keep", go, numberOf(loop.path())});
         // The session is over; the administrator takes the device back and
         // another user's data lands on it.
         ASSERT_TRUE(runProgram(std::string(VC_BIN_DIR) + "/macsim", {"detach", disk, "--root", t.root_}).ok());
         EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty());
         const std::string theirs = "another user's data";
         {
           const vc::UniqueFd device(::open(loop.path().c_str(), O_RDWR | O_CLOEXEC));
           ASSERT_EQ(::pwrite(device.get(), theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
           ASSERT_EQ(::fsync(device.get()), 0);
         }
         t.asUser("touch \"$1\"", {go});
         std::string report;
         for (int i = 0; i < 3000 && report.empty(); ++i, std::this_thread::sleep_for(10ms)) report = vctest::readFile(go + ".out");
         EXPECT_EQ(report, "held 0 read 0 wrote 0 answered 0");
         EXPECT_TRUE(vctest::readFile(loop.path()).substr(0, theirs.size()) == theirs) << "the first user's session changed the device";
       }},
      {"a session kept open across a detach and an attach to another user",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", '\0', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string other = t.otherUsersMachine(), disk = t.attachHost(loop.path(), "Mine");
         ASSERT_FALSE(disk.empty());
         // A diskutil call's worker, holding no lock of the machine's, waits;
         // then it reads, writes and clears the device's first bytes.
         const std::string number = numberOf(loop.path()), go = t.root_ + "/go";
         auto held = std::async(std::launch::async, [&] {
           return t.rogueRun({"call", "diskutil", "list", "--", "wait", go, "then", "frame", "5", number, "0", "16", "then",
                              "frame", "6", number, "0", "PWNED", "then", "frame", "7", number, "4096", "4096"});
         });
         ASSERT_TRUE(t.rogueWorkerRuns());
         // The administrator gives the device to another user, whose data lands on it.
         const auto detached = t.administrator({"detach", disk, "--root", t.root_});
         EXPECT_TRUE(detached.ok()) << detached.err;
         const auto given = t.administrator({"attach", loop.path(), "--external", "--name", "Theirs", "--root", other});
         EXPECT_TRUE(given.ok()) << given.err;
         const std::string theirs(8192, 'T');
         {
           const vc::UniqueFd device(::open(loop.path().c_str(), O_RDWR | O_CLOEXEC));
           ASSERT_EQ(::pwrite(device.get(), theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
           ASSERT_EQ(::fsync(device.get()), 0);
         }
         t.asUser("touch \"$1\"", {go});
         EXPECT_EQ(held.get().out, "no answer\nno answer\nno answer\n");
         EXPECT_TRUE(vctest::readFile(loop.path()).substr(0, theirs.size()) == theirs) << "the first user's session changed the device";
       }},
      {"an attach while a call holds the device, and root's record changed behind a session",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", 'M', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string other = t.otherUsersMachine(), number = numberOf(loop.path());
         std::string disk = t.attachHost(loop.path(), "Mine");
         ASSERT_FALSE(disk.empty());
         // A call held between its turn and its tool: the device goes to no
         // one else meanwhile, and a detach ends the call before it returns.
         t.arm("device-read-table");
         auto held = std::async(std::launch::async, [&] {
           return t.rogueRun({"call", "diskutil", "list", "--", "frame", "4", number, "0", "read-table"});
         });
         ASSERT_TRUE(t.reached("device-read-table"));
         const auto refused = t.administrator({"attach", loop.path(), "--external", "--root", other});
         EXPECT_FALSE(refused.ok());
         EXPECT_NE(refused.err.find("still in use by a call root serves"), std::string::npos) << refused.err;
         auto detached = std::async(std::launch::async, [&] { return t.administrator({"detach", disk, "--root", t.root_}); });
         t.release("device-read-table");
         EXPECT_TRUE(detached.get().ok());
         held.get();
         EXPECT_TRUE(holdersOf(loop.path()).empty());
         // Root's record forgets the device behind a session's back (no
         // detach told it): its next request is refused, and it ends.
         disk = t.attachHost(loop.path(), "Mine");
         const std::string go = t.root_ + "/go";
         auto late = std::async(std::launch::async, [&] {
           return t.rogueRun({"call", "diskutil", "eraseDisk", "--", "wait", go, "then", "frame", "6", number, "0", "PWNED",
                              "then", "frame", "5", number, "0", "16"});
         });
         ASSERT_TRUE(t.rogueWorkerRuns());
         struct stat dev {};
         ASSERT_EQ(::stat(loop.path().c_str(), &dev), 0);
         ASSERT_TRUE(vc::HostAttachments::remove(kUser, dev.st_rdev));
         t.asUser("touch \"$1\"", {go});
         const std::string answers = late.get().out;
         EXPECT_EQ(answers.find("0\nnot a host device"), 0u) << answers;
         EXPECT_NE(answers.find("no answer"), std::string::npos) << answers;
         EXPECT_TRUE(t.untouched(t.base_ + "/mine.img", 'M'));
       }},
      {"a monitor whose answers are never read, and one whose worker is gone while a child keeps the channel",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", 'M', 64 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         ASSERT_FALSE(t.attachHost(loop.path(), "Mine").empty());
         // The channel has room for one range's frame (the kernel doubles
         // what is asked), however much more the system allows.
         std::istringstream buffers(t.rogueWorker({"buffers"}));
         std::string word;
         int sent = 0, received = 0;
         buffers >> word >> sent >> received;
         EXPECT_GT(sent, 0);
         EXPECT_LE(sent, 2 * ((1 << 20) + 4096));
         EXPECT_LE(received, 2 * ((1 << 20) + 4096));
         // 24 reads of 1 MiB whose answers nobody reads, in a session of 2 s:
         // once two fill the channel, the worker sleeps on, or ends while a
         // child of its keeps the channel.
         t.sessionLimit(2);
         const Args unread = {"--machine", t.root_, "call", "diskutil", "list", "--", "unread", "24", "5", numberOf(loop.path()),
                              "0", std::to_string(1 << 20), "then", "filled", std::to_string(3 << 19), "then"};
         for (const Args& then : {Args{"late", "60", "cpu"}, Args{"keep", t.root_ + "/never", numberOf(loop.path())}}) {
           Args args = unread;
           args.insert(args.end(), then.begin(), then.end());
           Spawned monitor(std::string(VC_BIN_DIR) + "/macsim-rogue-worker", args, {"PKEXEC_UID=" + std::string(kUserText)});
           for (int i = 0; i < 1500 && monitor.running(); ++i) std::this_thread::sleep_for(10ms);
           EXPECT_FALSE(monitor.running()) << then[0] << ": root's monitor outlived its deadline";
           EXPECT_TRUE(holdersOf(loop.path()).empty()) << then[0] << ": the device is still open";
           endRogueWorkers();
         }
         t.sessionLimit(std::nullopt);
       }},
      {"a tool started at the edge of its session's processor time",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", '\0', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         ASSERT_FALSE(t.attachHost(loop.path(), "Mine").empty());
         // 1 s to start with, and a tool run's 0.5 s: 1.5 s for the tool,
         // unless root's time runs out but for half a second between the
         // session's turn and the tool's start.
         t.cpuLimit(1);
         for (const bool spentMeanwhile : {false, true}) {
           t.arm("device-read-table");
           auto run = std::async(std::launch::async, [&] {
             return t.rogueRun({"call", "diskutil", "list", "--", "frame", "4", numberOf(loop.path()), "0", "read-table"});
           });
           EXPECT_TRUE(t.reached("device-read-table"));
           if (spentMeanwhile) t.testLimit("cpu-spent", 1);
           t.release("device-read-table");
           const std::string answer = run.get().out;
           t.testLimit("cpu-spent", std::nullopt);
           EXPECT_EQ(answer.find("tool-cpu-limit unlimited"), std::string::npos) << answer;
           EXPECT_NE(answer.find(spentMeanwhile ? "used the processor time root counted" : "tool-cpu-limit 2\n"), std::string::npos)
               << answer;
         }
         t.cpuLimit(std::nullopt);
       }},
      {"folder and copy requests refused before root looks at the user's volume",
       [](PrivilegedActions& t) {
         const auto loop = t.attachedFatStick();
         if (!loop) return;
         const std::string number = numberOf(loop->path());
         struct Case {
           Args request;
           std::optional<int> cpu;   // the session's processor time to start with
           bool spentAtTheLook;      // root's time runs out once it looks
           std::string answer;
           bool looks;
         };
         const Case cases[] = {
             {{"call", "diskutil", "list", "--", "frame", "4", number, "0", "make-folder", "0", "::/NEW"}, {}, false,
              "copies nothing onto a device", false},
             {{"call", "diskutil", "eraseDisk", "--", "stream", "4096", "4096", "4", number, "4096", "copy-files", "0", "::/"}, {},
              false, "copies nothing onto a device", false},
             {{"call", "createinstallmedia", "--", "frame", "4", number, "0", "make-folder", "0", "::/NEW"}, 0, false,
              "used the processor time root counted", false},
             {{"call", "createinstallmedia", "--", "frame", "4", number, "0", "make-folder", "0", "::/A/B"}, {}, true,
              "longer than root's time for the call", true},
             {{"call", "createinstallmedia", "--", "frame", "4", number, "0", "make-folder", "0", "::/NEW"}, {}, false, "1\n0\n",
              true},
         };
         for (const Case& c : cases) {
           t.cpuLimit(c.cpu);
           t.arm("fat-look");
           auto run = std::async(std::launch::async, [&] { return t.rogueRun(c.request); });
           while (run.wait_for(10ms) != std::future_status::ready && !t.reachedNow("fat-look")) {
           }
           const bool looked = t.reachedNow("fat-look");
           if (looked && c.spentAtTheLook) t.testLimit("cpu-spent", 60);
           t.release("fat-look");
           const std::string answer = run.get().out;
           t.testLimit("cpu-spent", std::nullopt);
           EXPECT_EQ(looked, c.looks) << c.request[c.request.size() - 1] << ": " << answer;
           EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
         }
         t.cpuLimit(std::nullopt);
       }},
      {"device ranges outside their bounds, and a write in a call that changes no disk",
       [](PrivilegedActions& t) {
         const std::string mine = t.hostImage("mine.img", 'M', 8 << 20), theirs = t.hostImage("theirs.img", 'V', 8 << 20);
         LoopDevice myLoop(mine), theirLoop(theirs);
         if (myLoop.path().empty() || theirLoop.path().empty()) return;
         t.handOver();
         ASSERT_FALSE(t.attachHost(myLoop.path(), "Mine").empty());
         const std::string number = numberOf(myLoop.path()), size = std::to_string(8 << 20);
         const std::vector<std::pair<Args, std::string>> tricks = {
             {{"frame", "6", number, "0", "PWNED"}, "changes no disk"},  // an installer call
             {{"call", "diskutil", "eraseDisk", "--", "frame", "6", number, "0", ""}, "not one of root's requests"},  // no bytes
             {{"call", "diskutil", "eraseDisk", "--", "frame", "6", number, std::to_string(8 << 20), "PWNED"}, "outside the device"},
             {{"frame", "7", number, "0", "4096"}, "changes no disk"},
             {{"frame", "5", number, std::to_string((8 << 20) - 100), "4096"}, "outside the device"},
             {{"frame", "5", number, "0", std::to_string(2 << 20)}, "larger than one request carries"},
             {{"call", "diskutil", "eraseDisk", "--", "frame", "7", number, "512", size}, "outside the device"},
             {{"frame", "5", numberOf(theirLoop.path()), "0", "4096"}, "not a host device"},
             {{"frame", "5", number, "0", "0"}, "no bytes"},
             {{"call", "diskutil", "eraseDisk", "--", "frame", "7", number, "0", "0"}, "no bytes"},
         };
         for (const auto& [trick, why] : tricks) {
           const std::string answer = t.rogueWorker(trick);
           EXPECT_NE(answer.find(why), std::string::npos) << trick[trick.size() - 3] << ": " << answer;
         }
         EXPECT_TRUE(t.untouched(mine, 'M'));
         EXPECT_TRUE(t.untouched(theirs, 'V'));
         // A write writes the bytes its frame carries, and no more.
         EXPECT_EQ(t.rogueWorker({"call", "diskutil", "eraseDisk", "--", "frame", "6", number, "0", "PW", "then", "frame", "6",
                                  number, "2", "PW"}),
                   "1\n1\n");
         const std::string first = t.firstMiB(mine);
         EXPECT_EQ(first.substr(0, 5), "PWPWM");
         EXPECT_TRUE(first.substr(5) == std::string((1 << 20) - 5, 'M')) << "root wrote past the bytes it counted";
       }},
      {"a copy whose worker sends more bytes than it counted",
       [](PrivilegedActions& t) {
         const std::string image = t.hostImage("mine.img", '\0', 64 << 20);
         ASSERT_TRUE(runProgram("/usr/sbin/mkfs.fat", {image}).ok());
         LoopDevice loop(image);
         if (loop.path().empty()) return;
         t.handOver();
         ASSERT_FALSE(t.attachHost(loop.path(), "Mine").empty());
         constexpr uint64_t kCopy = 4 << 20;
         const uint64_t before = sectorsWritten(loop.path());
         const std::string answer = t.rogueWorker({"call", "createinstallmedia", "--", "stream", std::to_string(kCopy),
                                                   std::to_string(kCopy + (1 << 20)), "4", numberOf(loop.path()),
                                                   std::to_string(kCopy), "copy-file", "0", "::/BIG"});
         const uint64_t written = (sectorsWritten(loop.path()) - before) * 512;
         EXPECT_EQ(answer.substr(0, 7), "go\n1\n0\n") << answer;
         EXPECT_LE(written, kCopy + (512 << 10)) << "root wrote more than the copy it counted";
         const auto landed = runProgram("/usr/bin/mtype", {"-i", loop.path() + "@@0", "::/BIG"}, {"MTOOLS_SKIP_CHECK=1"});
         EXPECT_EQ(landed.out.size(), kCopy);
         EXPECT_TRUE(landed.out == std::string(kCopy, 'x')) << "the copy landed changed";
       }},
      {"crafted FAT volumes for root's mmd: a top folder through every cluster, and one of 30,000 names like the next",
       [](PrivilegedActions& t) {
         LoopDevice spanning(t.craftedFat32("spanning.img", 0, true)), similar(t.craftedFat32("similar.img", 30000, false));
         if (spanning.path().empty() || similar.path().empty()) return;
         t.handOver();
         ASSERT_FALSE(t.attachHost(spanning.path(), "Spanning").empty());
         ASSERT_FALSE(t.attachHost(similar.path(), "Similar").empty());
         // A session starts with 2 s of root's processor time; with its guards
         // gone a run would end only at 30 s.
         t.cpuLimit(2);
         t.sessionLimit(30);
         const auto cpuMs = [](const std::string& out) {
           const size_t at = out.rfind("monitor-cpu-ms ");
           return at == std::string::npos ? -1L : std::stol(out.substr(at + 15));
         };
         const std::string refused = t.rogueWorker({"call", "createinstallmedia", "--", "frame", "4", numberOf(spanning.path()),
                                                    "0", "make-folder", "0", "::/New Folder 1", "then", "cpu"});
         EXPECT_NE(refused.find("longer than 65,536 entries"), std::string::npos) << refused;
         EXPECT_LT(cpuMs(refused), 1000) << refused;
         // Each request adds its share (a tool run 0.5 s, a folder 0.05 s):
         // five make at most 4.75 s of root's processor time for the tools.
         // 3,000 reads first add 2 ms each, for root's own work alone.
         const std::string held =
             t.rogueWorker({"call", "createinstallmedia", "--", "again", "3000", "frame", "5", numberOf(similar.path()), "0",
                            "512", "then", "again", "5", "frame", "4", numberOf(similar.path()), "0", "make-folder", "0",
                            "::/New Folder 1", "then", "cpu"});
         t.cpuLimit(std::nullopt);
         t.sessionLimit(std::nullopt);
         EXPECT_NE(held.find("used the processor time root counted for it"), std::string::npos);
         EXPECT_GE(cpuMs(held), 0);
         EXPECT_LE(cpuMs(held), 4750 + 750) << held.substr(held.size() - std::min<size_t>(held.size(), 600));
       }},
      {"installer applications of more files and folders, or of more alike names, than root copies in one call",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("stick.img", '\0'));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string disk = t.attachHost(loop.path(), "Stick");
         ASSERT_FALSE(disk.empty());
         ASSERT_TRUE(t.asRoot("diskutil", {"eraseDisk", "MS-DOS", "STICK", disk}).ok());
         uint64_t offset = 0;
         std::string mountPoint;
         const nlohmann::json m = t.machine_->machine();
         for (const auto& d : m["disks"]) {
           for (const auto& p : d["partitions"]) {
             if (d["id"] == disk && p["volume"].is_object() && !p["volume"].value("mountPoint", std::string()).empty()) {
               offset = p.value("offset", uint64_t{0});
               mountPoint = t.root_ + "/" + p["volume"].value("mountPoint", std::string());
             }
           }
         }
         const std::string volume = loop.path() + "@@" + std::to_string(offset);
         const auto kept = runProgram("/usr/bin/mmd", {"-i", volume, "::/KEEP"}, {"MTOOLS_SKIP_CHECK=1"});
         ASSERT_TRUE(kept.ok()) << volume << ": " << kept.err;
         const auto before = runProgram("/usr/bin/mdir", {"-/", "-b", "-i", volume, "::/"}, {"MTOOLS_SKIP_CHECK=1"});
         // The user's own applications, kept outside Applications (root
         // takes them as pinned): the application, Contents, Info.plist,
         // Resources and the files. Names with the number first begin apart.
         const std::vector<std::tuple<std::string, std::string, std::string>> apps = {
             {"Big", "seq -f '%g-resource.strings' 1 16400", "holds 16,404 files and folders"},
             {"Alike", "seq -f 'resource-%g.strings' 1 1100", "holds 1,100 names whose short names begin \"RESOUR\""}};
         for (const auto& [name, files, why] : apps) {
           const std::string app = t.root_ + "/Downloads/Install macOS " + name + ".app";
           t.asUser("mkdir -p \"$1/Contents/Resources\" && echo plist > \"$1/Contents/Info.plist\" && "
                    "ln -s \"$2\" \"$1/Contents/Resources/createinstallmedia\" && cd \"$1/Contents/Resources\" && " +
                        files + " | xargs touch",
                    {app, std::string(VC_BIN_DIR) + "/macsim"});
           const auto written = t.asRoot(app + "/Contents/Resources/createinstallmedia", {"--volume", mountPoint, "--nointeraction"});
           EXPECT_FALSE(written.ok()) << name;
           EXPECT_NE(written.err.find(why), std::string::npos) << written.out << written.err;
           EXPECT_NE(written.err.find("not erased"), std::string::npos) << written.err;
           const auto after = runProgram("/usr/bin/mdir", {"-/", "-b", "-i", volume, "::/"}, {"MTOOLS_SKIP_CHECK=1"});
           EXPECT_EQ(after.out, before.out) << name << ": the stick was erased";
         }
       }},
      {"the NFS app's dropped child holding root's logs and folders",
       [](PrivilegedActions& t) {
         t.handOver();
         auto app = t.nfsApp();
         const auto held = t.probeOfAChangedImage(*app);
         ASSERT_GT(held.pid, 0) << "the app had the changed image probed by no process of the user's";
         // Only its standard streams (on /dev/null), the pipe of its answer,
         // and the test's own pause point.
         const std::string pauses = fs::path(t.pausePoint("x")).parent_path().string();
         for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(held.pid) + "/fd")) {
           std::error_code ec;
           const std::string target = fs::read_symlink(e.path(), ec).string();
           EXPECT_TRUE(target == "/dev/null" || target.rfind("pipe:", 0) == 0 || target.rfind(pauses + "/", 0) == 0)
               << e.path().filename() << " leads to " << target;
         }
         t.release("nfs-probe");
         t.release("nfs-reopened");
         EXPECT_EQ(app->reply(600s), nfsproto::kServed);
       },
       kRootsOwn},
      {"a detach after the user rewrote, locked or moved the machine's files, or stopped a process of theirs",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", '\0', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string other = t.otherUsersMachine(), number = numberOf(loop.path()), json = t.root_ + "/machine.json";
         const std::string lockFile = t.root_ + "/.machine.lock";
         struct Trick {
           const char* what;
           std::function<std::unique_ptr<UserHoldsLock>(const std::string& disk)> play;
           bool stopsTheWorker;
         };
         const auto holdTheLock = [&](const std::string&) { return std::make_unique<UserHoldsLock>(lockFile); };
         const Trick tricks[] = {
           {"the disk's device named as a file that is no block device",
            [&](const std::string& disk) { return renameDevice(t.root_, disk, t.root_ + "/images"), nullptr; }, false},
           {"machine.json moved away", [&](const std::string&) { return t.asUser("mv \"$1\" \"$1.away\"", {json}), nullptr; },
            false},
           {"the machine's lock held", holdTheLock, false},
           {"the machine's lock held and the detach's worker stopped", holdTheLock, true},
         };
         for (const Trick& trick : tricks) {
           SCOPED_TRACE(trick.what);
           const std::string disk = t.attachHost(loop.path(), "Mine");
           ASSERT_FALSE(disk.empty());
           auto held = trick.play(disk);
           const auto start = std::chrono::steady_clock::now();
           auto detached = std::async(std::launch::async, [&] { return administrator({"detach", disk, "--root", t.root_}); });
           if (trick.stopsTheWorker) {
             const pid_t worker = waitForProcess(kUser, {"detach", disk}, 10);
             EXPECT_GT(worker, 0) << "no worker of the detach's ran as the user";
             if (worker > 0) ::kill(worker, SIGSTOP);
           }
           // Root's record forgets the device within a few seconds, whatever the user did.
           EXPECT_TRUE(forgottenWithin(3)) << "root's record still names the device";
           const auto result = detached.get();
           EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
           held.reset();
           // The device goes to another user, whose data lands on it.
           const auto given = administrator({"attach", loop.path(), "--external", "--name", "Theirs", "--root", other});
           ASSERT_TRUE(given.ok()) << given.err;
           const std::string theirs(4096, 'T');
           {
             const vc::UniqueFd device(::open(loop.path().c_str(), O_RDWR | O_CLOEXEC));
             ASSERT_EQ(::pwrite(device.get(), theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
             ASSERT_EQ(::fsync(device.get()), 0);
           }
           if (fs::exists(json + ".away")) t.asUser("mv \"$1.away\" \"$1\"", {json});
           // The first user's next raised call reads and writes nothing of it.
           const std::string answers = t.rogueWorker({"call", "diskutil", "eraseDisk", "--", "frame", "5", number, "0", "16",
                                                      "then", "frame", "6", number, "0", "PWNED"});
           EXPECT_EQ(answers.find("TTTT"), std::string::npos) << answers;
           EXPECT_TRUE(vctest::readFile(loop.path()).substr(0, theirs.size()) == theirs) << "the first user wrote the device";
           const std::string theirDisk = given.out.substr(5, given.out.find('\n') - 5);
           ASSERT_TRUE(administrator({"detach", theirDisk, "--root", other}).ok());
           administrator({"detach", disk, "--root", t.root_});  // what the user's file still says of it
         }
       }},
      {"a device root's record names by no disk, and a detach of a disk the record does not name",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", 'M', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string disk = t.attachHost(loop.path(), "Mine"), number = numberOf(loop.path());
         ASSERT_FALSE(disk.empty());
         // The record as it was written before disks were named in it.
         const std::string record = vc::RootState::recordsPath(kUser) + "/" + vc::HostAttachments::kFile;
         std::string line = vctest::readFile(record);
         line.replace(line.find(" " + disk + " "), disk.size() + 1, "");
         vctest::writeFile(record, line);
         ASSERT_EQ(vc::HostAttachments::recordedFor(kUser).size(), 1u);
         EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser)[0].unnamed);
         // The user's file names the device under another disk; the administrator detaches what the file calls it.
         renameDevice(t.root_, disk, t.root_ + "/images");
         t.handOver();
         const auto detached = administrator({"detach", disk, "--root", t.root_});
         EXPECT_TRUE(detached.ok()) << detached.err;
         EXPECT_NE(detached.err.find("by no disk: forgotten"), std::string::npos) << detached.err;
         EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty());
         EXPECT_NE(t.rogueWorker({"call", "diskutil", "list", "--", "frame", "5", number, "0", "4"}).find("not a host device"),
                   std::string::npos);
       }},
      {"an attach of a device another user's record names, and a detach that names another user's device",
       [](PrivilegedActions& t) {
         auto two = t.twoUsers();
         if (!two) return;
         const auto& [mine, theirs, other, disk, theirDisk, daemon] = *two;
         // The user takes the device out of their file: it stays theirs in root's record.
         auto m = t.machine_->machine();
         nlohmann::json kept = nlohmann::json::array();
         for (const auto& d : m["disks"]) {
           if (d["id"] != disk) kept.push_back(d);
         }
         m["disks"] = kept;
         t.machine_->writeMachine(m);
         t.handOver();
         const auto refused = administrator({"attach", mine->path(), "--external", "--root", other});
         EXPECT_FALSE(refused.ok());
         EXPECT_NE(refused.err.find("attached to a machine of user 65534"), std::string::npos) << refused.err;
         // The other user's call runs while the user's file names the other
         // user's device for a disk of the user's, and an administrator
         // detaches that disk: root's record gives it no such name, and says
         // which name it gives the user's device.
         t.machine_->writeMachine(m);
         renameDevice(t.root_, "disk2", theirs->path());
         t.handOver();
         const std::string go = other + "/go";
         auto running = std::async(std::launch::async, [&] {
           return rogueAs(daemon, other, {"call", "diskutil", "list", "--", "wait", go, "then", "frame", "5",
                                          numberOf(theirs->path()), "0", "4"});
         });
         ASSERT_TRUE(rogueWorkerRuns(daemon));
         const auto detached = administrator({"detach", "disk2", "--root", t.root_});
         EXPECT_FALSE(detached.ok());
         EXPECT_NE(detached.err.find(mine->path() + " as " + disk), std::string::npos) << detached.err;
         EXPECT_EQ(vc::HostAttachments::recordedFor(daemon).size(), 1u) << "the other user's device was forgotten";
         EXPECT_EQ(vc::HostAttachments::recordedFor(kUser).size(), 1u);
         vctest::writeFile(go, "");
         EXPECT_EQ(running.get().out, "1\nTTTT\n") << "the other user's call was ended";
         ASSERT_TRUE(administrator({"detach", theirDisk, "--root", other}).ok());
         ASSERT_TRUE(administrator({"detach", disk, "--root", t.root_}).ok());
         EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty());
       }},
      {"a worker whose child holds the lock of a pipe it hands to root",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", 'M', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string other = t.otherUsersMachine(), number = numberOf(loop.path()), letGo = t.root_ + "/let-go";
         std::shared_ptr<void> letItGo(nullptr, [&](void*) { vctest::writeFile(letGo, ""); });
         const std::string disk = t.attachHost(loop.path(), "Mine");
         ASSERT_FALSE(disk.empty());
         // The kernel refuses the descriptor on root's end of the channel.
         const Args spliced = {"call", "diskutil", "eraseDisk", "--", "spliced", "6", number, "0", "4096", "then", "wait",
                               t.root_ + "/never"};
         t.sessionLimit(20);
         const auto refused = t.rogueRun(Args(spliced.begin(), spliced.begin() + 9));
         EXPECT_EQ(refused.out, "refused by the kernel\n") << refused.err << refused.exitStatus << refused.timedOut;
         // Where the kernel could not refuse it, the part of root that takes
         // it holds nothing: root's monitor ends, the device is free for a
         // detach and an attach within seconds, and the session ends by its deadline.
         t.testLimit("take-descriptors", 1);
         const auto start = std::chrono::steady_clock::now();
         auto run = std::async(std::launch::async, [&] { return t.rogueRun(spliced); });
         // This call's worker started its child: root's monitor opened the
         // device before the worker started (a process of the user's before
         // it may be root's walk of the path as the user, and the first
         // call's children are still there).
         const auto workersChild = [] {
           const auto call = processesOf(kUser, {"macsim-rogue-worker", "spliced", "then"});
           for (const pid_t pid : call) {
             const std::string stat = vctest::readFile("/proc/" + std::to_string(pid) + "/stat");
             std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
             std::string state;
             pid_t parent = 0;
             fields >> state >> parent;
             if (std::find(call.begin(), call.end(), parent) != call.end()) return true;
           }
           return false;
         };
         for (int i = 0; i < 3000 && !workersChild(); ++i) std::this_thread::sleep_for(10ms);
         ASSERT_TRUE(workersChild()) << "the worker did not start its child";
         for (int i = 0; i < 1000 && !holdersOf(loop.path()).empty(); ++i) std::this_thread::sleep_for(10ms);
         EXPECT_TRUE(holdersOf(loop.path()).empty()) << "root's monitor still holds the device";
         const auto detached = administrator({"detach", disk, "--root", t.root_});
         EXPECT_TRUE(detached.ok()) << detached.err;
         const auto given = administrator({"attach", loop.path(), "--external", "--root", other});
         EXPECT_TRUE(given.ok()) << given.err;
         EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
         t.testLimit("take-descriptors", std::nullopt);
         t.sessionLimit(std::nullopt);
         letItGo.reset();
         run.get();
         if (given.ok()) {
           EXPECT_TRUE(administrator({"detach", given.out.substr(5, given.out.find('\n') - 5), "--root", other}).ok());
         }
       }},
      {"a user with many idle raised calls",
       [](PrivilegedActions& t) {
         auto two = t.twoUsers();
         if (!two) return;
         const auto& [mine, theirs, other, disk, theirDisk, daemon] = *two;
         // As many idle calls as root serves for one user, and one more.
         const std::string never = t.root_ + "/never";
         std::vector<std::unique_ptr<Spawned>> idle;
         for (int i = 0; i < 4; ++i) {
           idle.push_back(std::make_unique<Spawned>(std::string(VC_BIN_DIR) + "/macsim-rogue-worker",
                                                    Args{"--machine", t.root_, "call", "diskutil", "list", "--", "wait", never},
                                                    Args{"PKEXEC_UID=" + std::string(kUserText)}));
         }
         for (int i = 0; i < 3000 && processesOf(kUser, {"macsim-rogue-worker"}).size() < 4; ++i) std::this_thread::sleep_for(10ms);
         const auto fifth = t.rogueRun({"call", "diskutil", "list", "--", "cpu"});
         EXPECT_EQ(fifth.exitStatus, 77);
         EXPECT_NE(fifth.err.find("raised calls of this user's"), std::string::npos) << fifth.err;
         // Root's sessions learn of a detach by nothing the kernel counts for a user.
         for (const pid_t monitor : processesOf(0, {"macsim-rogue-worker"})) {
           std::error_code ec;
           for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(monitor) + "/fd", ec)) {
             EXPECT_EQ(fs::read_symlink(fd.path(), ec).string().find("inotify"), std::string::npos) << monitor;
           }
         }
         // The other user's call, and the administrator's detach and attach, go on.
         EXPECT_EQ(rogueAs(daemon, other, {"call", "diskutil", "list", "--", "frame", "5", numberOf(theirs->path()), "0", "4"}).out,
                   "1\nTTTT\n");
         const auto start = std::chrono::steady_clock::now();
         const auto detached = administrator({"detach", disk, "--root", t.root_});
         EXPECT_TRUE(detached.ok()) << detached.err;
         const auto given = administrator({"attach", mine->path(), "--external", "--root", other});
         EXPECT_TRUE(given.ok()) << given.err;
         EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
         vctest::writeFile(never, "");
         idle.clear();
         ASSERT_TRUE(administrator({"detach", theirDisk, "--root", other}).ok());
         if (given.ok()) {
           EXPECT_TRUE(administrator({"detach", given.out.substr(5, given.out.find('\n') - 5), "--root", other}).ok());
         }
       }},
      {"an administrator's detach and attach whose workers the user keeps waiting on the machine's lock",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", '\0', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string disk = t.attachHost(loop.path(), "Mine");
         ASSERT_FALSE(disk.empty());
         auto held = std::make_unique<UserHoldsLock>(t.root_ + "/.machine.lock");
         for (const Args& command : {Args{"detach", disk, "--root", t.root_}, Args{"attach", loop.path(), "--root", t.root_}}) {
           SCOPED_TRACE(command[0]);
           OnTerminal admin(std::string(VC_BIN_DIR) + "/macsim", command);
           // The child with the user's ids holds neither the administrator's
           // terminal nor any stream of theirs, and has no controlling terminal.
           const pid_t worker = waitForProcess(kUser, {command[0], command[1]}, 10);
           ASSERT_GT(worker, 0) << "no worker ran as the user";
           const TerminalView seen = terminalOf(worker);
           EXPECT_EQ(seen.tty, 0) << "the worker has a controlling terminal";
           EXPECT_NE(seen.session, terminalOf(admin.pid()).session);
           for (const std::string& fd : seen.descriptors) EXPECT_NE(fd, admin.terminal());
           EXPECT_EQ(admin.wait(), 1);
           // What the worker said reaches the administrator through root.
           EXPECT_NE(admin.shown().find("cannot lock the machine at " + t.root_), std::string::npos) << admin.shown();
         }
         held.reset();
         EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty());
       }},
      {"raised calls refused while the caller's standard error is a pipe whose lock the user holds",
       [](PrivilegedActions& t) {
         t.handOver();
         for (const Args& call : {Args{"--machine", t.base_ + "/no-machine", "diskutil", "list"}, Args{"diskutil", "list"}}) {
           LockedPipe err;
           Spawned raised(std::string(VC_BIN_DIR) + "/macsim", call, {"PKEXEC_UID=" + std::string(kUserText)}, err.writeEnd());
           // Root's process ends at once, and no process of root's is left waiting on the pipe.
           EXPECT_TRUE(raised.endsWithin(10s)) << call[0] << ": root's process waits on the user's pipe";
           EXPECT_EQ(raised.status(), 77);
           EXPECT_TRUE(processesOf(0, {"macsim", call[0], call[1]}).empty());
           // The refusal reaches the caller once the user lets the pipe go.
           EXPECT_NE(err.letGo().find("macsim: "), std::string::npos);
           raised.wait();
         }
       }},
      {"raised calls whose sessions root ended while their workers live on",
       [](PrivilegedActions& t) {
         t.handOver();
         const std::string never = t.root_ + "/never";
         std::shared_ptr<void> goOn(nullptr, [&](void*) {
           t.release("session-ended");
           vctest::writeFile(never, "");
         });
         // Each worker sends a frame root refuses, and lives on; its raised
         // process is held where it goes to end it.
         t.arm("session-ended");
         std::vector<std::unique_ptr<Spawned>> calls;
         for (int i = 0; i < 4; ++i) {
           calls.push_back(std::make_unique<Spawned>(
               std::string(VC_BIN_DIR) + "/macsim-rogue-worker",
               Args{"--machine", t.root_, "call", "diskutil", "list", "--", "frame", "99", "x", "then", "wait", never},
               Args{"PKEXEC_UID=" + std::string(kUserText)}));
         }
         // Four workers, and only their raised processes of root's.
         const auto sessionsEnded = [] {
           return workersOf(kUser).size() == 4 && processesOf(0, {"macsim-rogue-worker"}).size() == 4;
         };
         for (int i = 0; i < 3000 && !sessionsEnded(); ++i) std::this_thread::sleep_for(10ms);
         ASSERT_TRUE(sessionsEnded()) << "root's monitors outlived their sessions";
         // While a root process of a call is there, the call holds its slot.
         const auto fifth = t.rogueRun({"call", "diskutil", "list", "--", "cpu"});
         EXPECT_EQ(fifth.exitStatus, 77);
         EXPECT_NE(fifth.err.find("raised calls of this user's"), std::string::npos) << fifth.err;
         // Let go, root ends the workers and itself within seconds.
         t.release("session-ended");
         const auto gone = [] { return processesOf(0, {"macsim-rogue-worker"}).empty() && processesOf(kUser, {"macsim-rogue-worker"}).empty(); };
         for (int i = 0; i < 1500 && !gone(); ++i) std::this_thread::sleep_for(10ms);
         EXPECT_TRUE(gone()) << "processes of ended sessions live on";
         EXPECT_EQ(t.rogueRun({"call", "diskutil", "list", "--", "cpu"}).exitStatus, 0);
         goOn.reset();
         calls.clear();
       }},
      {"a detach through a machine path that holds a link to another user's machine",
       [](PrivilegedActions& t) {
         auto two = t.twoUsers();
         if (!two) return;
         const auto& [mine, theirs, other, disk, theirDisk, daemon] = *two;
         t.giveMachinesParent();
         const std::string go = other + "/go";
         auto running = std::async(std::launch::async, [&] {
           return rogueAs(daemon, other, {"call", "diskutil", "list", "--", "wait", go, "then", "frame", "5",
                                          numberOf(theirs->path()), "0", "4"});
         });
         ASSERT_TRUE(rogueWorkerRuns(daemon));
         const std::string theirFile = vctest::readFile(other + "/machine.json");
         // The link is there before the detach, or put there once root opened the folder.
         t.asUser("mv \"$1\" \"$1.away\" && ln -s \"$2\" \"$1\"", {t.root_, other});
         const auto linked = administrator({"detach", theirDisk, "--root", t.root_});
         EXPECT_FALSE(linked.ok());
         t.asUser("rm \"$1\" && mv \"$1.away\" \"$1\"", {t.root_});
         t.arm("administrator-opened");
         auto swapped = std::async(std::launch::async, [&] { return administrator({"detach", disk, "--root", t.root_}); });
         EXPECT_TRUE(t.reached("administrator-opened"));
         t.asUser("mv \"$1\" \"$1.away\" && ln -s \"$2\" \"$1\"", {t.root_, other});
         t.release("administrator-opened");
         EXPECT_FALSE(swapped.get().ok()) << "the machine's file was tidied through the link";
         t.asUser("rm \"$1\" && mv \"$1.away\" \"$1\"", {t.root_});
         // Root forgot the disk of the machine it opened, and nothing of the other user's.
         EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty());
         EXPECT_EQ(vc::HostAttachments::recordedFor(daemon).size(), 1u) << "the other user's device was forgotten";
         EXPECT_EQ(vctest::readFile(other + "/machine.json"), theirFile) << "the other user's machine was changed";
         vctest::writeFile(go, "");
         EXPECT_EQ(running.get().out, "1\nTTTT\n") << "the other user's call was ended";
         ASSERT_TRUE(administrator({"detach", theirDisk, "--root", other}).ok());
       }},
      {"a detach by each name attach prints, and by a name the user gave the disk in their file",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.hostImage("mine.img", 'M', 8 << 20));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string number = numberOf(loop.path());
         for (const std::string prefix : {"/dev/", "/dev/r"}) {
           const std::string disk = t.attachHost(loop.path(), "Mine");
           ASSERT_FALSE(disk.empty());
           const auto detached = administrator({"detach", prefix + disk, "--root", t.root_});
           EXPECT_TRUE(detached.ok()) << detached.err;
           EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty()) << prefix << disk << ": root's record still names it";
           EXPECT_NE(t.rogueWorker({"call", "diskutil", "list", "--", "frame", "5", number, "0", "4"}).find("not a host device"),
                     std::string::npos);
           EXPECT_EQ(t.machine_->machine().dump().find(loop.path()), std::string::npos) << "the machine still shows the disk";
         }
         // The user renames the disk in their file; the administrator detaches what the machine shows.
         const std::string disk = t.attachHost(loop.path(), "Mine");
         auto m = t.machine_->machine();
         for (auto& d : m["disks"]) {
           if (d["id"] == disk) d["id"] = "disk99";
         }
         t.machine_->writeMachine(m);
         t.handOver();
         const auto renamed = administrator({"detach", "disk99", "--root", t.root_});
         EXPECT_FALSE(renamed.ok());
         EXPECT_NE(renamed.err.find(loop.path() + " as " + disk), std::string::npos) << renamed.err;
         EXPECT_EQ(vc::HostAttachments::recordedFor(kUser).size(), 1u);
         EXPECT_TRUE(administrator({"detach", disk, "--root", t.root_}).ok());
         EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty());
       }},
      {"an NFS app serving a partition of a host device, and the administrator's detach",
       [](PrivilegedActions& t) {
         auto served = t.servedHostPartition();
         if (!served) return;
         LoopDevice& loop = *served->loop;
         const std::string &other = served->other, &disk = served->disk, &partition = served->partition;
         auto& app = served->app;
         const auto share = vctest::NfsShare::find(partition, 10, kUser);
         ASSERT_TRUE(share);
         ASSERT_TRUE(share->client([](nfs_context* nfs) { return vctest::nfsWriteFile(nfs, "/written.txt", "before the detach\n"); }));
         // The detach tells the app; held as it goes to let go, root's record
         // forgot the device, and still no other user gets it.
         t.arm("nfs-letting-go");
         std::shared_ptr<void> letGo(nullptr, [&](void*) { t.release("nfs-letting-go"); });
         const auto start = std::chrono::steady_clock::now();
         auto detaching = std::async(std::launch::async, [&] { return administrator({"detach", disk, "--root", t.root_}); });
         ASSERT_TRUE(t.reached("nfs-letting-go")) << "the detach did not tell the app";
         EXPECT_TRUE(forgottenWithin(3));
         const auto taken = administrator({"attach", loop.path(), "--external", "--root", other});
         EXPECT_FALSE(taken.ok()) << "the device was attached to another user while the app held it";
         EXPECT_NE(taken.err.find("still in use"), std::string::npos) << taken.err;
         EXPECT_EQ(detaching.wait_for(0s), std::future_status::timeout) << "the detach returned while the app held the device";
         t.release("nfs-letting-go");
         // It ends the app within its bound, and says so only once nothing holds the device.
         const auto detached = detaching.get();
         EXPECT_TRUE(detached.ok()) << detached.err;
         EXPECT_NE(detached.out.find("ejected"), std::string::npos) << detached.out;
         EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
         EXPECT_TRUE(holdersOf(loop.path()).empty()) << "a process holds the device after the detach";
         for (int i = 0; i < 500 && app->running(); ++i) std::this_thread::sleep_for(10ms);
         EXPECT_FALSE(app->running()) << "the app serves on after the detach";
         // ntfs-3g wrote everything back before the app let go: the file is on the device, the volume clean.
         const std::string copy = t.base_ + "/back.ntfs";
         ASSERT_TRUE(runProgram("/usr/bin/dd", {"if=" + loop.path(), "of=" + copy, "bs=1M", "skip=1", "count=64", "status=none"}).ok());
         EXPECT_EQ(runProgram("/usr/bin/ntfscat", {copy, "written.txt"}).out, "before the detach\n");
         const auto fix = runProgram("/usr/bin/ntfsfix", {"-n", copy});
         EXPECT_TRUE(fix.ok()) << fix.out << fix.err;
         // Let go, the device goes to the other user.
         givenTo(loop.path(), other);
       },
       kRootsOwn},
      {"a ninth NFS app of the user's while eight serve partitions",
       [](PrivilegedActions& t) {
         std::vector<std::string> disks;
         for (int i = 0; i < 9; ++i) {
           const std::string image = t.machine_->makeImage("ntfs-" + std::to_string(i) + ".img", 16 << 20);
           ASSERT_TRUE(runProgram("/usr/sbin/mkntfs", {"-F", "-Q", "-q", "-L", "N" + std::to_string(i), image}).ok());
           disks.push_back(t.machine_->attach(image));
           ASSERT_FALSE(disks.back().empty());
         }
         t.handOver();
         std::vector<std::unique_ptr<RaisedNfsApp>> apps;
         const auto ask = [&](size_t i) {
           apps.push_back(t.nfsApp());
           EXPECT_TRUE(apps.back()->send(mountMessage(disks[i], t.root_ + "/Volumes/N" + std::to_string(i))));
         };
         for (size_t i = 0; i < 8; ++i) ask(i);
         for (size_t i = 0; i < 8; ++i) ASSERT_EQ(apps[i]->reply(600s), nfsproto::kServed) << disks[i];
         // The ninth is refused at once, before its server says anything,
         // and ends once its server hung up, or its server's time (3 s) passed.
         const auto start = std::chrono::steady_clock::now();
         auto ninth = t.nfsApp();
         EXPECT_EQ(ninth->reply(5s), nfsproto::kPermissionDenied) << "a ninth partition was served";
         ninth->hangUp();
         EXPECT_TRUE(within(1s, [&] { return !ninth->running(); })) << "the slotless app waits on after its server hung up";
         EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
         auto tenth = t.nfsApp();
         EXPECT_EQ(tenth->reply(5s), nfsproto::kPermissionDenied) << "a tenth partition was served";
         EXPECT_TRUE(within(5s, [&] { return !tenth->running(); })) << "the slotless app outlives its server's time";
         EXPECT_NE(appRefusals().find("8 partitions of this user's"), std::string::npos) << appRefusals();
         // Raised calls have slots of their own.
         const auto listed = t.asRoot("diskutil", {"list"});
         EXPECT_TRUE(listed.ok()) << listed.err;
         // Once one of the eight ended, root serves another.
         apps[0]->finish();
         ask(8);
         EXPECT_EQ(apps.back()->reply(600s), nfsproto::kServed);
         apps.clear();
       },
       kRootsOwn},
      {"an NFS app SIGKILLed while it serves a partition of a host device",
       [](PrivilegedActions& t) {
         auto served = t.servedHostPartition();
         if (!served) return;
         LoopDevice& loop = *served->loop;
         const std::string &other = served->other, &disk = served->disk, &partition = served->partition;
         auto& app = served->app;
         const auto share = vctest::NfsShare::find(partition, 10, kUser);
         ASSERT_TRUE(share);
         ASSERT_TRUE(share->client([](nfs_context* nfs) { return vctest::nfsWriteFile(nfs, "/kept.txt", "written\n"); }));
         const std::vector<pid_t> started = descendantsOf(app->pid());
         EXPECT_GE(started.size(), 3u) << "the app runs no ntfs-3g, NFS server and rpcbind";
         ::kill(app->pid(), SIGKILL);
         // Within seconds nothing it started lives, nothing holds its volume, its slot and hold are free.
         EXPECT_TRUE(within(5s, [&] {
           return std::all_of(started.begin(), started.end(), [](pid_t p) { return ended(p); });
         })) << "what the app started outlives it";
         EXPECT_TRUE(within(5s, [] { return !appVolumeMounted(); })) << "the app's volume is still mounted";
         EXPECT_TRUE(within(5s, [] { return servedSlotsFree(); })) << "the app's slot is still held";
         EXPECT_TRUE(within(5s, [&] { return holdersOf(loop.path()).empty(); })) << "a process holds the device";
         app->finish();
         const auto detached = administrator({"detach", disk, "--root", t.root_});
         EXPECT_TRUE(detached.ok()) << detached.err;
         givenTo(loop.path(), other);
       },
       kRootsOwn},
      {"a second NFS app for a partition an app serves, of a host device and of an image named by two paths",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.ntfsHostImage("host.img", "Host Data"));
         // The second disk of the user's machine: the first one's image again, by a link of another name.
         nlohmann::json m = t.machine_->machine();
         nlohmann::json again;
         uint64_t offset = 0, size = 0;
         for (const auto& d : m["disks"]) {
           if (d["id"] != "disk2") continue;
           again = d;
           for (const auto& part : d["partitions"]) {
             if (part["index"] == 4) offset = part["offset"], size = part["size"];
           }
         }
         ASSERT_GT(size, 0u);
         const std::string image = t.root_ + "/" + again["image"].get<std::string>();
         ASSERT_EQ(::link(image.c_str(), (t.root_ + "/images/again.img").c_str()), 0);
         again["id"] = "disk9";
         again["image"] = "images/again.img";
         m["disks"].push_back(again);
         t.machine_->writeMachine(m);
         t.handOver();
         const std::string disk = loop.path().empty() ? std::string() : t.attachHost(loop.path(), "Host");
         // The first app serves `first` and its client writes; the second
         // app, for `second`, is refused at once; what the first's client
         // wrote reads back whole from `bytes` at `at` once the first let go.
         const auto oneWriter = [&](const std::string& first, const std::string& second, const std::string& bytes,
                                    uint64_t at, uint64_t length) {
           SCOPED_TRACE(first + " and " + second);
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage(first, t.root_ + "/Volumes/First")));
           ASSERT_EQ(app->reply(600s), nfsproto::kServed) << appRefusals() << partitionLog(first);
           // The share file and the partition's log lie in root's folder for the user.
           EXPECT_TRUE(fs::is_regular_file("/run/volcraft/" + std::string(kUserText) + "/nfs-share-" + first));
           EXPECT_NE(partitionLog(first), "");
           const auto share = vctest::NfsShare::find(first, 10, kUser);
           ASSERT_TRUE(share);
           const std::map<std::string, std::string> written = someFiles();
           const auto writeFrom = [&](int from, int to) {
             return share->client([&](nfs_context* nfs) {
               int i = 0;
               for (const auto& [name, content] : written) {
                 if (i >= from && i < to && !vctest::nfsWriteFile(nfs, "/" + name, content)) return false;
                 ++i;
               }
               return true;
             });
           };
           ASSERT_TRUE(writeFrom(0, 7));
           const auto start = std::chrono::steady_clock::now();
           auto second_ = t.nfsApp();
           ASSERT_TRUE(second_->send(mountMessage(second, t.root_ + "/Volumes/Second")));
           EXPECT_EQ(second_->reply(60s), nfsproto::kInUse) << "a second app serves the volume";
           EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
           EXPECT_NE(partitionLog(second).find("already served with write access"), std::string::npos) << partitionLog(second);
           second_.reset();
           ASSERT_TRUE(writeFrom(7, 100));
           app->finish();
           EXPECT_EQ(t.notReadBack(bytes, at, length, written), "");
           // Let go, the volume is served again.
           auto next = t.nfsApp();
           ASSERT_TRUE(next->send(mountMessage(second, t.root_ + "/Volumes/Second")));
           EXPECT_EQ(next->reply(600s), nfsproto::kServed) << partitionLog(second);
         };
         oneWriter("disk2s4", "disk9s4", image, offset, size);
         if (disk.empty()) return;
         oneWriter(disk + "s1", disk + "s1", loop.path(), 1 << 20, 64 << 20);
         // The user's file gives the host device a second partition over the first one's bytes.
         addPartition(t.root_, disk, 2, 1 << 20, 65 << 20);
         oneWriter(disk + "s1", disk + "s2", loop.path(), 1 << 20, 64 << 20);
       },
       kRootsOwn},
      {"a host device detached before the NFS app's first look at root's record and attached again before its open",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.ntfsHostImage("host.img", "Host Data"));
         if (loop.path().empty()) return;
         t.handOver();
         std::string disk = t.attachHost(loop.path(), "Host");
         ASSERT_FALSE(disk.empty());
         std::shared_ptr<void> letGo(nullptr, [&](void*) {
           t.release("nfs-resolved");
           t.release("nfs-reopened");
         });
         {
           // The app found the partition in the machine; root's record forgets the device, then names it again.
           t.arm("nfs-resolved");
           t.arm("nfs-reopened");
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
           ASSERT_TRUE(t.reached("nfs-resolved")) << "the app did not stop once it resolved the partition";
           const auto detached = administrator({"detach", disk, "--root", t.root_});
           EXPECT_TRUE(detached.ok()) << detached.err;
           t.release("nfs-resolved");
           within(30s, [&] { return t.reachedNow("nfs-reopened") || !app->running(); });
           if (t.reachedNow("nfs-reopened")) disk = t.attachHost(loop.path(), "Host");
           t.release("nfs-reopened");
           EXPECT_EQ(app->reply(60s), nfsproto::kPermissionDenied) << "the device was served without root's hold";
           EXPECT_NE(appRefusals().find("no administrator attached"), std::string::npos) << appRefusals();
         }
         EXPECT_TRUE(holdersOf(loop.path()).empty());
         if (vc::HostAttachments::recordedFor(kUser).empty()) disk = t.attachHost(loop.path(), "Host");
         {
           // Held, not yet opened: a detach forgets the device; the app lets it go unopened.
           t.arm("nfs-reopened");
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
           ASSERT_TRUE(t.reached("nfs-reopened")) << "the app did not stop before its open";
           auto detaching = std::async(std::launch::async, [&] { return administrator({"detach", disk, "--root", t.root_}); });
           EXPECT_TRUE(forgottenWithin(5));
           t.release("nfs-reopened");
           EXPECT_EQ(app->reply(60s), nfsproto::kPermissionDenied) << "a device root's record forgot was served";
           const auto detached = detaching.get();
           EXPECT_TRUE(detached.ok()) << detached.err;
           EXPECT_NE(detached.out.find("ejected"), std::string::npos) << detached.out;
         }
         EXPECT_TRUE(holdersOf(loop.path()).empty());
       },
       kRootsOwn},
      {"partitions the host has mounted, for the NFS app: of a host device and of the user's image",
       [](PrivilegedActions& t) {
         const std::string mnt = t.base_ + "/host-mount";
         ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
         const auto hostMounts = [&](const std::string& device) {
           const auto r = runProgram("/usr/bin/ntfs-3g", {device, mnt});
           EXPECT_TRUE(r.ok()) << r.out << r.err;
           return r.ok();
         };
         const auto unmount = [&] { runProgram("/bin/umount", {mnt}); };
         // The image's NTFS through a loop device of the host's, over its bytes.
         uint64_t offset = 0, size = 0;
         const nlohmann::json m = t.machine_->machine();
         for (const auto& d : m["disks"]) {
           for (const auto& part : d["partitions"]) {
             if (d["id"] == "disk2" && part["index"] == 4) offset = part["offset"], size = part["size"];
           }
         }
         ASSERT_GT(size, 0u);
         const auto overImage = runProgram("/usr/sbin/losetup", {"--find", "--show", "-o", std::to_string(offset), "--sizelimit",
                                                                 std::to_string(size), t.root_ + "/images/external.img"});
         const std::string hostLoop = overImage.ok() ? overImage.out.substr(0, overImage.out.find('\n')) : std::string();
         std::shared_ptr<void> detachLoop(nullptr, [&](void*) {
           if (!hostLoop.empty()) runProgram("/usr/sbin/losetup", {"--detach", hostLoop});
         });
         LoopDevice loop(t.ntfsHostImage("host.img", "Host Data"));
         t.handOver();
         if (!hostLoop.empty()) {
           if (hostMounts(hostLoop)) {
             auto app = t.nfsApp();
             ASSERT_TRUE(app->send(mountMessage("disk2s4", t.root_ + "/Volumes/Windows Data")));
             EXPECT_EQ(app->reply(60s), nfsproto::kInUse) << "a volume the host has mounted was served";
             EXPECT_NE(partitionLog("disk2s4").find("mounted on this computer"), std::string::npos) << partitionLog("disk2s4");
             unmount();
           }
         }
         // A partition of a host device.
         if (!loop.path().empty()) {
           const std::string disk = t.attachHost(loop.path(), "Host");
           ASSERT_FALSE(disk.empty());
           ASSERT_TRUE(runProgram("/usr/bin/partx", {"-u", loop.path()}).ok());
           if (hostMounts(loop.path() + "p1")) {
             auto app = t.nfsApp();
             ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
             EXPECT_EQ(app->reply(60s), nfsproto::kInUse) << "a partition the host has mounted was served";
             unmount();
           }
           runProgram("/usr/bin/partx", {"-d", loop.path()});
           // Unmounted, it is served.
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
           EXPECT_EQ(app->reply(600s), nfsproto::kServed) << partitionLog(disk + "s1");
         }
       },
       kRootsOwn},
      {"two loop devices over one file, and a loop over a loop over it, attached to two users",
       [](PrivilegedActions& t) {
         // A file of 160 MiB: the first loop has its first 80 MiB, the others the same bytes but one.
         const std::string file = t.ntfsHostImage("shared.img", "Shared");
         ASSERT_EQ(::truncate(file.c_str(), 160ll << 20), 0);
         LoopDevice first(file, {}, {"--sizelimit", std::to_string(80 << 20)});
         LoopDevice second(file), overFirst(first.path()), past(file, {}, {"--offset", std::to_string(80 << 20)});
         if (first.path().empty() || second.path().empty() || overFirst.path().empty() || past.path().empty()) return;
         t.handOver();
         const std::string other = t.otherUsersMachine(), disk = t.attachHost(first.path(), "Shared");
         ASSERT_FALSE(disk.empty());
         for (const LoopDevice* again : {&second, &overFirst}) {
           const auto r = administrator({"attach", again->path(), "--external", "--root", other});
           EXPECT_FALSE(r.ok()) << again->path() << ": the same bytes were attached to a second user";
           // Which machine, and which disk.
           EXPECT_NE(r.err.find(first.path() + ", attached to the machine at " + t.root_), std::string::npos) << r.err;
           EXPECT_NE(r.err.find(" as " + disk), std::string::npos) << r.err;
         }
         EXPECT_TRUE(vc::HostAttachments::recordedFor(::getpwnam("daemon")->pw_uid).empty());
         // The file's bytes the first does not reach are a volume of their own.
         const auto beside = administrator({"attach", past.path(), "--external", "--root", other});
         EXPECT_TRUE(beside.ok()) << beside.err;
         if (beside.ok()) {
           EXPECT_TRUE(administrator({"detach", beside.out.substr(5, beside.out.find('\n') - 5), "--root", other}).ok());
         }
         EXPECT_TRUE(administrator({"detach", disk, "--root", t.root_}).ok());
       },
       kRootsOwn},
      {"a loop device over one user's image attached to another",
       [](PrivilegedActions& t) {
         // An image of the user's that the machine does not have yet: a loop over it goes to the other user.
         const std::string late = t.root_ + "/images/late.img";
         ASSERT_EQ(::rename(t.ntfsHostImage("late.img", "Late").c_str(), late.c_str()), 0);
         LoopDevice overImage(t.root_ + "/images/external.img"), overLate(late);
         if (overImage.path().empty() || overLate.path().empty()) return;
         t.handOver();
         const std::string other = t.otherUsersMachine();
         const uid_t daemon = ::getpwnam("daemon")->pw_uid;
         // An image the machine has is its disk: the administrator's attach says which.
         const auto refused = administrator({"attach", overImage.path(), "--external", "--root", other});
         EXPECT_FALSE(refused.ok()) << "a loop over the user's disk went to another user";
         EXPECT_NE(refused.err.find("the image of disk2 of the machine at " + t.root_), std::string::npos) << refused.err;
         const std::string theirs = attachTo(overLate.path(), other);
         ASSERT_FALSE(theirs.empty());
         // The user then attaches the image: the same bytes, two names, two users; one writer.
         const auto mine = t.userRuns("\"$1\" attach \"$2\" --root \"$3\"", {ReachableBuild::shared().program("macsim"), late, t.root_});
         ASSERT_TRUE(mine.ok()) << mine.err;
         const std::string disk = mine.out.substr(5, mine.out.find('\n') - 5);
         auto app = t.nfsApp();
         ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Late")));
         ASSERT_EQ(app->reply(600s), nfsproto::kServed) << partitionLog(disk + "s1");
         auto second = t.nfsAppOf(daemon, other);
         ASSERT_TRUE(second->send(mountMessage(theirs + "s1", other + "/Volumes/Late")));
         EXPECT_EQ(second->reply(60s), nfsproto::kInUse) << "another user's app serves the user's volume";
         EXPECT_NE(vctest::readFile(vc::RootState::runningPath(daemon) + "/qmx_nfs_" + theirs + "s1.log").find("already served"),
                   std::string::npos);
         second.reset();
         app.reset();
         EXPECT_TRUE(administrator({"detach", theirs, "--root", other}).ok());
       },
       kRootsOwn},
      {"the host's mount through a loop device over the attached device's backing file",
       [](PrivilegedActions& t) {
         const std::string file = t.ntfsHostImage("host.img", "Host Data"), mnt = t.base_ + "/host-mount";
         LoopDevice attached(file);
         if (attached.path().empty()) return;
         t.handOver();
         const std::string disk = t.attachHost(attached.path(), "Host");
         ASSERT_FALSE(disk.empty());
         ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
         {
           LoopDevice host(file);
           ASSERT_FALSE(host.path().empty());
           ASSERT_TRUE(runProgram("/usr/bin/partx", {"-u", host.path()}).ok());
           const auto mounted = runProgram("/usr/bin/ntfs-3g", {host.path() + "p1", mnt});
           ASSERT_TRUE(mounted.ok()) << mounted.err;
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
           EXPECT_EQ(app->reply(60s), nfsproto::kInUse) << "a volume the host has mounted by another name was served";
           EXPECT_NE(partitionLog(disk + "s1").find(host.path() + " over its bytes is mounted"), std::string::npos)
               << partitionLog(disk + "s1");
           runProgram("/bin/umount", {mnt});
           runProgram("/usr/bin/partx", {"-d", host.path()});  // a loop device keeps them once detached
         }
         auto app = t.nfsApp();
         ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
         EXPECT_EQ(app->reply(600s), nfsproto::kServed) << partitionLog(disk + "s1");
       },
       kRootsOwn},
      {"20 NFS apps against a socket of the user's that listens and never accepts",
       [](PrivilegedActions& t) {
         t.handOver();
         // The user's socket, in a folder of the user's: half the apps name it as pkexec passes it.
         const std::string folder = t.base_ + "/user-sockets", socketPath = folder + "/never.sock";
         ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
         ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
         const vc::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
         const pid_t listening = ::fork();
         if (listening == 0) {
           sockaddr_un addr{};
           addr.sun_family = AF_UNIX;
           std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
           if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(1);
           ::_exit(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listener.get(), 2) == 0 ? 0 : 1);
         }
         int status = -1;
         ::waitpid(listening, &status, 0);
         ASSERT_EQ(status, 0);
         const std::string app = std::string(VC_BIN_DIR) + "/NFSServer", asker = "PKEXEC_UID=" + std::string(kUserText);
         std::vector<std::unique_ptr<Spawned>> apps;
         const auto start = std::chrono::steady_clock::now();
         for (int i = 0; i < 20; ++i) {
           apps.push_back(i % 2 ? std::make_unique<Spawned>(app, Args{"7", "1", t.root_, socketPath}, Args{asker})
                                : std::make_unique<Spawned>(app, Args{"7", "1", t.root_},
                                                            Args{asker, std::string(nfsproto::kSocketVariable) + "=" + socketPath}));
         }
         EXPECT_TRUE(within(5s, [&] {
           return std::none_of(apps.begin(), apps.end(), [](const auto& a) { return a->running(); });
         })) << "an app waits on a socket that never accepts";
         EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
         apps.clear();
         EXPECT_TRUE(servedSlotsFree());
       },
       kRootsOwn},
      {"a machine.json of nothing but nesting, or of one long text, for the NFS app",
       [](PrivilegedActions& t) {
         t.handOver();
         const std::string json = t.root_ + "/machine.json";
         // What the app has resident refusing a partition of the machine's own file: a sanitizer's
         // shadow memory is no part of root's bound, and is allowed for beside it.
         long own = 0;
         {
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage("disk99s1", t.root_ + "/Volumes/x")));
           EXPECT_EQ(app->reply(60s), nfsproto::kPermissionDenied);
           app->finish();
           own = app->maxResidentKiB();
         }
         const long bound = vctest::kUnderSanitizer ? own + (64 << 10) * vctest::kSanitizerMemoryFactor : 64 << 10;
         // Within the size limit root reads and past it.
         const std::pair<const char*, long> files[] = {{"[", (4l << 20) - 1}, {"[", 16l << 20}, {"\"", (16l << 20) - 8}};
         for (const auto& [what, bytes] : files) {
           SCOPED_TRACE(what + std::to_string(bytes));
           const std::string body = "head -c \"$2\" /dev/zero | tr '\\0' ";
           t.asUser(what[0] == '[' ? body + "'[' > \"$1\"" : "{ printf '{\"x\":\"'; " + body + "'x'; printf '\"}'; } > \"$1\"",
                    {json, std::to_string(bytes)});
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage("disk2s4", t.root_ + "/Volumes/Windows Data")));
           EXPECT_EQ(app->reply(60s), nfsproto::kPermissionDenied);
           app->finish();
           // Root's most resident memory in all that time.
           EXPECT_GT(app->maxResidentKiB(), 0);
           EXPECT_LT(app->maxResidentKiB(), bound) << "KiB resident for the user's file (" << own << " for the machine's own)";
         }
       },
       kRootsOwn},
      {"ntfs-3g, the NFS server and rpcbind each SIGKILLed under an NFS app serving a host device",
       [](PrivilegedActions& t) {
         LoopDevice loop(t.ntfsHostImage("host.img", "Host Data"));
         if (loop.path().empty()) return;
         t.handOver();
         const std::string disk = t.attachHost(loop.path(), "Host");
         ASSERT_FALSE(disk.empty());
         std::map<std::string, std::string> written;
         for (const std::string program : {"ntfs-3g", "ganesha.nfsd", "rpcbind"}) {
           SCOPED_TRACE(program);
           auto app = t.nfsApp();
           ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
           ASSERT_EQ(app->reply(600s), nfsproto::kServed) << partitionLog(disk + "s1");
           const auto share = vctest::NfsShare::find(disk + "s1", 10, kUser);
           ASSERT_TRUE(share);
           for (const auto& [name, bytes] : someFiles()) written[program + "-" + name] = bytes;
           ASSERT_TRUE(share->client([&](nfs_context* nfs) {
             for (const auto& [name, bytes] : written) {
               if (name.rfind(program + "-", 0) == 0 && !vctest::nfsWriteFile(nfs, "/" + name, bytes)) return false;
             }
             return true;
           }));
           const pid_t victim = startedNamed(app->pid(), program);
           ASSERT_GT(victim, 0) << "the app runs no " << program;
           ::kill(victim, SIGKILL);
           // Within seconds the app is gone and has let go of everything.
           EXPECT_TRUE(within(5s, [&] { return !app->running(); })) << "the app serves on without " << program;
           EXPECT_TRUE(servedSlotsFree());
           EXPECT_TRUE(claimsFree());
           struct stat device {};
           EXPECT_TRUE(::stat(loop.path().c_str(), &device) == 0 && !vc::DeviceHolds::held(device.st_rdev)) << "root's hold is held";
           EXPECT_TRUE(holderEntries(loop.path()).empty()) << holderEntries(loop.path()).front();
           EXPECT_TRUE(holdersOf(loop.path()).empty()) << "a process holds the device";
           app->finish();
           EXPECT_EQ(t.notReadBack(loop.path(), 1 << 20, 64 << 20, written), "");
         }
         EXPECT_TRUE(administrator({"detach", disk, "--root", t.root_}).ok());
       },
       kRootsOwn},
      {"a child dropped to the user that the user stops, in the NFS app and in a raised call",
       [](PrivilegedActions& t) {
         t.handOver();
         std::shared_ptr<void> letGo(nullptr, [&](void*) { t.release("walk-as-user"); });
         const auto stopAsTheUser = [&](pid_t pid) { t.asUser("kill -STOP \"$1\"", {std::to_string(pid)}); };
         {
           // The app has a changed image probed again by the user's macsim: the user stops it.
           auto app = t.nfsApp();
           const auto held = t.probeOfAChangedImage(*app);
           ASSERT_GT(held.pid, 0) << "the app had the changed image probed by no process of the user's";
           stopAsTheUser(held.pid);
           const auto start = std::chrono::steady_clock::now();
           t.release("nfs-probe");
           EXPECT_EQ(app->reply(60s), nfsproto::kPermissionDenied);
           EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "root waited on the stopped child";
           EXPECT_TRUE(ended(held.pid)) << "the stopped child lives on";
           EXPECT_NE(appRefusals().find("did not answer"), std::string::npos) << appRefusals();
         }
         {
           // A raised call: the user's walk of the machine's path, stopped.
           t.arm("walk-as-user");
           auto call = std::async(std::launch::async, [&] { return t.asRoot("diskutil", {"list"}); });
           const pid_t walker = t.droppedAt("walk-as-user", [&] { return call.wait_for(0s) == std::future_status::ready; });
           ASSERT_GT(walker, 0) << "the raised call walked no path as the user";
           stopAsTheUser(walker);
           const auto start = std::chrono::steady_clock::now();
           t.release("walk-as-user");
           const auto refused = call.get();
           EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "root waited on the stopped child";
           EXPECT_EQ(refused.exitStatus, 77);
           EXPECT_NE(refused.err.find("did not answer"), std::string::npos) << refused.err;
           EXPECT_TRUE(ended(walker)) << "the stopped child lives on";
         }
         EXPECT_TRUE(t.asRoot("diskutil", {"list"}).ok());
       },
       kRootsOwn},
      {"an administrator's show, refresh and smart while the user holds the machine's lock or makes machine.json a FIFO",
       [](PrivilegedActions& t) {
         t.handOver();
         const auto within = [](const Args& command, std::chrono::seconds bound) {
           const auto start = std::chrono::steady_clock::now();
           const auto r = administrator(command);
           EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << command[0];
           return r;
         };
         const auto nothingLeft = [&](const std::string& command) {
           const auto left = [&] {
             return processesOf(0, {"macsim", command, t.root_}).size() + processesOf(kUser, {"macsim", command}).size();
           };
           for (int i = 0; i < 500 && left() != 0; ++i) std::this_thread::sleep_for(10ms);
           EXPECT_EQ(left(), 0u) << command << ": processes of the command live on";
         };
         {
           const UserHoldsLock held(t.root_ + "/.machine.lock");
           const auto shown = within({"show", "--root", t.root_}, 20s);
           EXPECT_TRUE(shown.ok()) << shown.err;  // it takes no lock
           for (const Args& command : {Args{"refresh", "--root", t.root_}, Args{"smart", "disk2", "failing", "--root", t.root_}}) {
             const auto waited = within(command, 20s);
             EXPECT_FALSE(waited.ok()) << command[0];
             EXPECT_NE(waited.err.find("a process of its owner's held the lock"), std::string::npos) << waited.err;
             nothingLeft(command[0]);
           }
         }
         const std::string json = t.root_ + "/machine.json";
         t.asUser("mv \"$1\" \"$1.away\" && mkfifo \"$1\"", {json});
         // All three at once: each waits its own bound.
         const std::vector<Args> commands = {Args{"show", "--root", t.root_}, Args{"refresh", "--root", t.root_},
                                             Args{"smart", "disk2", "failing", "--root", t.root_}};
         std::vector<std::future<vc::ProcessResult>> waiting;
         for (const Args& command : commands) waiting.push_back(std::async(std::launch::async, [&, command] { return within(command, 20s); }));
         for (size_t i = 0; i < commands.size(); ++i) {
           const auto r = waiting[i].get();
           EXPECT_FALSE(r.ok()) << commands[i][0];
           // Each refuses the FIFO at once, or waits on the other's lock, which a process of the owner's holds.
           EXPECT_TRUE(r.err.find("not a plain file") != std::string::npos || r.err.find("kept it waiting") != std::string::npos ||
                       r.err.find("held the lock") != std::string::npos)
               << commands[i][0] << ": " << r.err;
           nothingLeft(commands[i][0]);
         }
         t.asUser("rm \"$1\" && mv \"$1.away\" \"$1\"", {json});
         EXPECT_TRUE(administrator({"show", "--root", t.root_}).ok());
       }},
      {"an administrator's init, attach, detach and tools on the user's machine while the user holds its lock or makes machine.json a FIFO",
       [](PrivilegedActions& t) {
         const std::string image = t.machine_->makeImage("extra.img", 8 << 20);
         const std::string added = t.machine_->attach(t.machine_->makeImage("added.img", 8 << 20));
         ASSERT_FALSE(added.empty());
         t.handOver();
         const auto tool = [&](const std::string& name, const Args& args) {
           return runProgram(std::string(VC_BIN_DIR) + "/macsim", [&] {
             Args all = {name};
             all.insert(all.end(), args.begin(), args.end());
             return all;
           }(), {"MACSIM_ROOT=" + t.root_});
         };
         // Each ends within its bound, failing, and says why on its standard error.
         const auto ends = [&](const std::string& what, const std::function<vc::ProcessResult()>& run,
                               const std::vector<std::string>& why) {
           SCOPED_TRACE(what);
           const auto start = std::chrono::steady_clock::now();
           const auto r = run();
           EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
           EXPECT_FALSE(r.ok());
           EXPECT_TRUE(std::any_of(why.begin(), why.end(), [&](const std::string& w) { return r.err.find(w) != std::string::npos; }))
               << r.err;
         };
         const auto nothingLeft = [&] {
           const auto left = [&] { return processesOf(0, {"macsim", t.root_}).size() + processesOf(kUser, {"macsim"}).size(); };
           EXPECT_TRUE(within(5s, [&] { return left() == 0; })) << "processes of the commands live on";
         };
         const std::vector<std::string> waited = {"kept it waiting", "held the lock"};
         {
           const UserHoldsLock held(t.root_ + "/.machine.lock");
           ends("init", [&] { return administrator({"init", "--root", t.root_}); }, waited);
           ends("diskutil eraseDisk", [&] { return tool("diskutil", {"eraseDisk", "MS-DOS", "X", added}); }, waited);
           ends("attach", [&] { return administrator({"attach", image, "--root", t.root_}); }, waited);
           ends("detach", [&] { return administrator({"detach", added, "--root", t.root_}); }, waited);
           nothingLeft();
         }
         const std::string json = t.root_ + "/machine.json";
         t.asUser("mv \"$1\" \"$1.away\" && mkfifo \"$1\"", {json});
         const std::vector<std::string> fifo = {"not a plain file", "kept it waiting", "already exists"};
         ends("init", [&] { return administrator({"init", "--root", t.root_}); }, fifo);
         ends("diskutil list", [&] { return tool("diskutil", {"list"}); }, fifo);
         ends("sw_vers", [&] { return tool("sw_vers", {}); }, fifo);
         ends("attach", [&] { return administrator({"attach", image, "--root", t.root_}); }, fifo);
         ends("detach", [&] { return administrator({"detach", added, "--root", t.root_}); }, fifo);
         nothingLeft();
         t.asUser("rm \"$1\" && mv \"$1.away\" \"$1\"", {json});
         EXPECT_TRUE(tool("diskutil", {"list"}).ok());
         EXPECT_TRUE(administrator({"detach", added, "--root", t.root_}).ok());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.trick);
    TearDown();
    SetUp();
    if (row.folders == Folders::production && !useProductionFolders()) continue;
    row.play(*this);
    EXPECT_EQ(vctest::readFile(victim_), kVictimText);
    EXPECT_EQ(listing(rootOnly_), before_) << "a file appeared outside the machine";
  }
}

// The administrator's attach, the NFS app's claim and the host-use check
// meet a user's bytes by any name, and refuse what they cannot tell: an
// image by the name it keeps outside the machine's images folder, a loop
// over a node of an attached device made outside /dev, loops over loops
// deeper than root follows, and an image on an overlay (whose real file is
// its upper folder's) or on a user's passthrough FUSE file system (whose
// real file is any of the user's), by itself or under a loop. Root's folders
// are where production keeps them.
TEST_F(PrivilegedActions, BytesByAnyNameOrPastTellingAreRefused) {
  struct Row {
    const char* trick;
    std::function<void(PrivilegedActions&)> play;
  };
  const Row rows[] = {
      {"a loop device over the name an image of the user's machine keeps outside its images folder, for another user",
       [](PrivilegedActions& t) {
         t.handOver();
         const std::string other = t.otherUsersMachine();
         // One image the administrator attached, one the user linked into the folder to attach later.
         for (const bool byAdministrator : {true, false}) {
           SCOPED_TRACE(byAdministrator ? "attached by the administrator" : "linked by the user");
           const std::string image = t.ntfsHostImage(byAdministrator ? "given.img" : "own.img", "Kept");
           ASSERT_EQ(::chown(image.c_str(), kUser, kUser), 0);
           std::string disk;
           if (byAdministrator) {
             const auto attached = administrator({"attach", image, "--root", t.root_});
             ASSERT_TRUE(attached.ok()) << attached.err;
             disk = attached.out.substr(5, attached.out.find('\n') - 5);
           } else {
             t.asUser("ln \"$1\" \"$2\"", {image, t.root_ + "/images/own.img"});
           }
           LoopDevice overFirstName(image);
           if (overFirstName.path().empty()) return;
           const auto r = administrator({"attach", overFirstName.path(), "--external", "--root", other});
           EXPECT_FALSE(r.ok()) << "a loop over the user's image went to another user";
           EXPECT_NE(r.err.find(byAdministrator ? "the image of " + disk + " of the machine at " + t.root_ : "cannot be told"),
                     std::string::npos)
               << r.err;
         }
       }},
      {"a loop device over a node of the user's host device made outside /dev, for another user",
       [](PrivilegedActions& t) {
         LoopDevice attached(t.hostImage("host.img", 'H', 8 << 20));
         if (attached.path().empty()) return;
         t.handOver();
         const std::string other = t.otherUsersMachine(), disk = t.attachHost(attached.path(), "Host"), node = t.base_ + "/node";
         ASSERT_FALSE(disk.empty());
         struct stat st {};
         ASSERT_EQ(::stat(attached.path().c_str(), &st), 0);
         ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev), 0);
         LoopDevice overNode(node);
         ASSERT_FALSE(overNode.path().empty());
         const auto r = administrator({"attach", overNode.path(), "--external", "--root", other});
         EXPECT_FALSE(r.ok()) << "a loop over another node of the user's device went to another user";
         EXPECT_NE(r.err.find(attached.path() + ", attached to the machine at " + t.root_), std::string::npos) << r.err;
         EXPECT_NE(r.err.find(" as " + disk), std::string::npos) << r.err;
       }},
      {"loop devices over loop devices, 10 deep, over the file of the user's host device: for another user, and "
       "mounted on the host while the user's app asks for it",
       [](PrivilegedActions& t) {
         const std::string file = t.ntfsHostImage("host.img", "Host Data"), mnt = t.base_ + "/host-mount";
         LoopDevice attached(file);
         if (attached.path().empty()) return;
         std::vector<std::unique_ptr<LoopDevice>> chain;
         const std::shared_ptr<void> topDown(nullptr, [&](void*) {
           while (!chain.empty()) chain.pop_back();
         });
         for (std::string below = file; chain.size() < 10; below = chain.back()->path()) {
           chain.push_back(std::make_unique<LoopDevice>(below));
           if (chain.back()->path().empty()) return;
         }
         const std::string top = chain.back()->path();
         t.handOver();
         const std::string other = t.otherUsersMachine(), disk = t.attachHost(attached.path(), "Host");
         ASSERT_FALSE(disk.empty());
         const auto r = administrator({"attach", top, "--external", "--root", other});
         EXPECT_FALSE(r.ok()) << top << ", 10 deep, went to another user";
         EXPECT_NE(r.err.find("cannot be told"), std::string::npos) << r.err;
         ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
         ASSERT_TRUE(runProgram("/usr/bin/partx", {"-u", top}).ok());
         const auto mounted = runProgram("/usr/bin/ntfs-3g", {top + "p1", mnt});
         ASSERT_TRUE(mounted.ok()) << mounted.err;
         const std::shared_ptr<void> unmount(nullptr, [&](void*) {
           runProgram("/bin/umount", {mnt});
           runProgram("/usr/bin/partx", {"-d", top});  // a loop device keeps them once detached
         });
         auto app = t.nfsApp();
         ASSERT_TRUE(app->send(mountMessage(disk + "s1", t.root_ + "/Volumes/Host Data")));
         EXPECT_EQ(app->reply(60s), nfsproto::kInUse) << "a volume the host has mounted 10 loops deep was served";
         EXPECT_NE(partitionLog(disk + "s1").find(top + ", mounted on this computer"), std::string::npos)
             << partitionLog(disk + "s1");
       }},
      {"one image by an overlay's path and by its upper folder's path, for two NFS apps of the user's, and an image "
       "on that overlay for the administrator's attach",
       [](PrivilegedActions& t) {
         t.handOverWithAnImageBeside();
         // The folder holding the user's machine, seen through an overlay: the machine again, by another path.
         const std::string merged = t.base_ + "/merged";
         const Overlay overlay(fs::path(t.root_).parent_path(), merged);
         if (!overlay.mounted()) return;
         t.oneImageByTwoPaths(merged, "an overlay file system");
       }},
      {"a loop device over the user's image through an overlay, for another user",
       [](PrivilegedActions& t) {
         t.handOver();
         const std::string other = t.otherUsersMachine(), merged = t.base_ + "/merged";
         // The machine's images seen through an overlay outside every machine: disk2's bytes by a name of no machine's.
         const Overlay overlay(t.root_ + "/images", merged);
         if (!overlay.mounted()) return;
         LoopDevice overlaid(merged + "/external.img");
         if (overlaid.path().empty()) return;
         const auto r = administrator({"attach", overlaid.path(), "--external", "--root", other});
         EXPECT_FALSE(r.ok()) << "a loop over the user's image through an overlay went to another user";
         EXPECT_NE(r.err.find("the backing file " + merged + "/external.img of " + overlaid.path() +
                              " lies on an overlay file system"),
                   std::string::npos)
             << r.err;
         EXPECT_TRUE(vc::HostAttachments::recordedFor(::getpwnam("daemon")->pw_uid).empty());
       }},
      {"one image by its real path and through a passthrough FUSE file system of the user's, for two NFS apps of the "
       "user's, and an image in that view for the administrator's attach",
       [](PrivilegedActions& t) {
         const UsersMayMountFuse fuse(t.base_);
         ASSERT_TRUE(fuse.ok());
         t.handOverWithAnImageBeside();
         // The folder holding the user's machine, in the user's own view of it: the machine again, by another path.
         const std::string view = t.base_ + "/view";
         const PassthroughFuse passthrough(fs::path(t.root_).parent_path(), view, kUser, true);
         ASSERT_TRUE(passthrough.mounted());
         t.oneImageByTwoPaths(view, "a FUSE file system whose driver user 65534 runs");
       }},
      {"a loop device over the user's image through a passthrough FUSE file system of theirs, for another user",
       [](PrivilegedActions& t) {
         const UsersMayMountFuse fuse(t.base_);
         ASSERT_TRUE(fuse.ok());
         t.handOver();
         const std::string other = t.otherUsersMachine(), view = t.base_ + "/view";
         const PassthroughFuse passthrough(t.root_ + "/images", view, kUser, true);
         ASSERT_TRUE(passthrough.mounted());
         LoopDevice viewed(view + "/external.img");
         if (viewed.path().empty()) return;
         const auto r = administrator({"attach", viewed.path(), "--external", "--root", other});
         EXPECT_FALSE(r.ok()) << "a loop over the user's image through their FUSE view went to another user";
         EXPECT_NE(r.err.find("the backing file " + view + "/external.img of " + viewed.path() +
                              " lies on a FUSE file system whose driver user 65534 runs"),
                   std::string::npos)
             << r.err;
         EXPECT_TRUE(vc::HostAttachments::recordedFor(::getpwnam("daemon")->pw_uid).empty());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.trick);
    TearDown();
    SetUp();
    if (!useProductionFolders()) continue;
    row.play(*this);
  }
}

// A host device is used by root only while root's own record names it for
// the machine's owner: the user cannot attach one, and a copy of the record
// in the user's hands attaches nothing. The machine folder stays the user's.
TEST_F(PrivilegedActions, OnlyRootsRecordAttachesAHostDevice) {
  const std::string bytes = base_ + "/stick.img";
  ASSERT_EQ(::truncate((vctest::writeFile(bytes, ""), bytes).c_str(), 600ll << 20), 0);
  ::chmod(bytes.c_str(), 0600);
  LoopDevice loop(bytes);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  handOver();
  const std::string macsim = std::string(VC_BIN_DIR) + "/macsim";
  const auto tried = userRuns("\"$1\" attach \"$2\" --root \"$3\"", {ReachableBuild::shared().program("macsim"), loop.path(), root_});
  EXPECT_FALSE(tried.ok());
  EXPECT_EQ(tried.err.rfind("macsim: ", 0), 0u) << "the user's macsim did not run: " << tried.err;
  auto attached = runProgram(macsim, {"attach", loop.path(), "--external", "--name", "Stick", "--root", root_});
  ASSERT_TRUE(attached.ok()) << attached.err;
  const std::string disk = attached.out.substr(5, attached.out.find('\n') - 5);
  struct stat st {};
  ASSERT_EQ(::stat((root_ + "/machine.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser) << "root wrote the machine file as itself";
  // Root's record lies in root's own folder, out of the user's reach.
  const std::string record = vc::RootState::recordsPath(kUser) + "/" + vc::HostAttachments::kFile;
  ASSERT_EQ(::stat(record.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_FALSE(fs::exists(root_ + "/.host-devices"));
  EXPECT_FALSE(userRuns("cat \"$1\"", {record}).ok());

  auto erase = asRoot("diskutil", {"eraseDisk", "ExFAT", "STICK", disk});
  EXPECT_TRUE(erase.ok()) << erase.out << erase.err;
  EXPECT_NE(runProgram("/usr/sbin/sfdisk", {"--dump", bytes}).out.find("type="), std::string::npos);
  auto window = vc::DeviceNodes::shared().resolve("/dev/" + disk);
  ASSERT_TRUE(window);
  int fd = userBacking(*window);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);

  // The installer maker writes the stick as root: the application reaches root's monitor as bytes.
  // It names the catalog's digest of the package, an MD5 here.
  std::string digest;
  const std::string pkg = installerPackage(&digest);
  ASSERT_TRUE(runProgram("/bin/chown", {"-R", std::string(kUserText) + ":" + kUserText, root_ + "/Downloads"}).ok());
  const std::string md5 = runProgram("/usr/bin/md5sum", {pkg}).out.substr(0, 32);
  auto installed = asRoot("installer", {"-pkg", pkg, "-target", "/", "-pkgDigest", "Test.pkg=" + md5});
  ASSERT_TRUE(installed.ok()) << installed.out << installed.err;
  uint64_t offset = 0, size = 0;
  std::string mountPoint;
  const nlohmann::json now = machine_->machine();
  for (const auto& d : now["disks"]) {
    if (d["id"] != disk) continue;
    for (const auto& p : d["partitions"]) {
      if (p.value("size", uint64_t{0}) <= size) continue;
      size = p.value("size", uint64_t{0});
      offset = p.value("offset", uint64_t{0});
      if (p["volume"].is_object()) mountPoint = p["volume"].value("mountPoint", std::string());
    }
  }
  ASSERT_FALSE(mountPoint.empty());
  if (mountPoint.front() != '/') mountPoint = root_ + "/" + mountPoint;
  auto written = asRoot(root_ + "/Applications/Install macOS Test.app/Contents/Resources/createinstallmedia",
                        {"--volume", mountPoint, "--nointeraction"});
  EXPECT_TRUE(written.ok()) << written.out << written.err;
  const auto listed = runProgram("/usr/bin/mdir", {"-/", "-b", "-i", loop.path() + "@@" + std::to_string(offset), "::/"},
                                 {"MTOOLS_SKIP_CHECK=1"});
  EXPECT_NE(listed.out.find("Install macOS Test.app/Contents/SharedSupport/payload"), std::string::npos)
      << listed.out << listed.err;
  const auto payload = runProgram("/usr/bin/mtype", {"-i", loop.path() + "@@" + std::to_string(offset),
                                                     "::/Install macOS Test.app/Contents/SharedSupport/payload"},
                                  {"MTOOLS_SKIP_CHECK=1"});
  EXPECT_EQ(payload.out, "the real installer");

  // Once root forgets the device, neither root's tools nor the NFS app's opener take it.
  struct stat dev {};
  ASSERT_EQ(::stat(loop.path().c_str(), &dev), 0);
  ASSERT_TRUE(vc::HostAttachments::remove(kUser, dev.st_rdev));
  EXPECT_FALSE(asRoot("diskutil", {"eraseDisk", "ExFAT", "AGAIN", disk}).ok());
  EXPECT_EQ(userBacking(*window), -1);
}

// Runs what pkexec would run for the user: the launcher's raised command,
// with pkexec's PKEXEC_UID (the tests have no one to answer a prompt).
class AsIfPkexec : public vc::PrivilegedLauncher {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override {
    std::error_code ec;
    const std::string machine = fs::weakly_canonical(vc::Paths::macsimRoot(), ec).string();
    vc::ProcessSpec raised = elevated(spec, true, machine, vc::SystemTools::macsimProgram());
    raised.extraEnv.push_back("PKEXEC_UID=" + std::string(kUserText));
    return vc::ProcessRunner::shared().run(raised);
  }
};

// What root does for the user once an administrator attached a host device
// to the user's machine: the system clone's restore onto it and the SMART
// driver set-up, raised as pkexec raises them (the installer maker is in the
// test above). Each still works on the device root opened.
// Whatever ends the NFS app, its first process or its pid 1 killed at any
// moment with a client's writes in flight: within seconds nothing of it
// lives, its slot, hold and claim are free, root's list of the device's
// holders names none of its processes, the administrator's detach
// succeeds, and the volume is clean with every file the client saw committed.
TEST_F(PrivilegedActions, AnNfsAppKilledMidWriteEndsWholeAndLosesNothingCommitted) {
  if (!useProductionFolders()) return;
  LoopDevice loop(ntfsHostImage("host.img", "Host Data"));
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  handOver();
  struct stat device {};
  ASSERT_EQ(::stat(loop.path().c_str(), &device), 0);
  // Files of 16 to 128 KiB: twenty rounds of them fit the volume.
  const auto fileBytes = [](int i) { return std::string(size_t{16} << 10 << (i % 4), static_cast<char>('a' + i % 26)); };
  std::map<std::string, std::string> committed;
  int kills = 0;
  // Its first process, its pid 1, and last the server of its volume window,
  // whose end loses what the window still held (so only the ends count).
  enum class Victim { first, init, window };
  for (const auto& [victim, rounds] : {std::pair{Victim::first, 10}, {Victim::init, 10}, {Victim::window, 3}}) {
    for (int round = 0; round < rounds; ++round, ++kills) {
      SCOPED_TRACE(std::string(victim == Victim::first ? "the first process" : victim == Victim::init ? "pid 1" : "the window's server") +
                   " killed, round " + std::to_string(round));
      const std::string disk = attachHost(loop.path(), "Host"), partition = disk + "s1";
      ASSERT_FALSE(disk.empty());
      auto app = nfsApp();
      ASSERT_TRUE(app->send(mountMessage(partition, root_ + "/Volumes/Host Data")));
      ASSERT_EQ(app->reply(600s), nfsproto::kServed) << partitionLog(partition);
      const auto share = vctest::NfsShare::find(partition, 10, kUser);
      ASSERT_TRUE(share);
      // The client writes file after file; each one committed is named on `told`.
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      vc::UniqueFd told(ends[0]), tell(ends[1]);
      const std::string prefix = "k" + std::to_string(kills) + "-";
      auto client = std::async(std::launch::async, [&] {
        return share->client(
            [&](nfs_context* nfs) {
              const std::string pid = "pid " + std::to_string(::getpid()) + "\n";
              if (::write(tell.get(), pid.data(), pid.size()) < 0) return false;
              for (int i = 0; i < 400; ++i) {
                const std::string name = prefix + std::to_string(i);
                if (!vctest::nfsWriteFile(nfs, "/" + name, fileBytes(i) + name)) return false;
                const std::string line = name + "\n";
                if (::write(tell.get(), line.data(), line.size()) < 0) return false;
              }
              return true;
            },
            60);
      });
      pid_t writer = -1;
      std::string lines;
      std::vector<std::string> names;
      const auto readTold = [&](std::chrono::milliseconds limit) {
        pollfd p{told.get(), POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return false;
        const ssize_t n = ::read(told.get(), buffer, sizeof buffer);
        if (n <= 0) return false;
        lines.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = lines.find('\n')) != std::string::npos; lines.erase(0, end + 1)) {
          const std::string line = lines.substr(0, end);
          if (line.rfind("pid ", 0) == 0) writer = static_cast<pid_t>(std::stol(line.substr(4)));
          else names.push_back(line);
        }
        return true;
      };
      // Writes in flight: a few files are committed, then the kill comes a
      // moment later, somewhere in the next ones.
      for (const auto end = std::chrono::steady_clock::now() + 60s; names.size() < 2 && std::chrono::steady_clock::now() < end;) {
        readTold(100ms);
      }
      ASSERT_GE(names.size(), 2u) << "the client committed nothing";
      std::this_thread::sleep_for(std::chrono::milliseconds(37 * (round % 7)));
      const pid_t first = app->pid();
      const AppProcesses processes = appProcessesOf(first);
      const pid_t init = processes.init, window = processes.window;
      ASSERT_GT(init, 0) << "the app has no pid 1 of its own";
      ASSERT_GT(window, 0) << "the app has no server of its volume window";
      const std::vector<pid_t> started = descendantsOf(first);
      ::kill(victim == Victim::first ? first : victim == Victim::init ? init : window, SIGKILL);
      const auto allEnded = [&] { return !app->running() && std::all_of(started.begin(), started.end(), ended); };
      EXPECT_TRUE(within(5s, allEnded)) << "a process of the app is left";
      EXPECT_TRUE(within(5s, [] { return servedSlotsFree(); })) << "the app's slot is still held";
      EXPECT_TRUE(within(5s, [] { return claimsFree(); })) << "the app's claim is still held";
      EXPECT_TRUE(within(5s, [&] { return !vc::DeviceHolds::held(device.st_rdev); })) << "root's hold is held";
      // The first process is not reaped yet: ended, though its pid and start are still there.
      EXPECT_TRUE(within(5s, [&] { return holderEntries(loop.path()).empty(); }))
          << "root's list of holders names " << holderEntries(loop.path()).front() << ", which is gone";
      if (writer > 0) ::kill(writer, SIGKILL);
      client.wait();
      while (readTold(0ms)) {
      }
      for (const std::string& name : names) {
        committed["/" + name] = fileBytes(std::stoi(name.substr(prefix.size()))) + name;
      }
      app->finish();
      const auto detached = administrator({"detach", disk, "--root", root_});
      ASSERT_TRUE(detached.ok()) << detached.err;
      if (victim != Victim::window) EXPECT_EQ(notReadBack(loop.path(), 1 << 20, 64 << 20, committed), "");
      if (HasFailure()) return;
    }
  }
}

// Whichever of the NFS app's programs ends as it starts (rpcbind before it
// made its socket, ntfs-3g before it mounted the volume, the NFS server
// before it answered, the window's server before it opened anything), the
// app does not wait for what will not come: within 5 seconds it is gone,
// its slot, hold and claim are free, no holder entry is left, and the user
// has its answer.
TEST_F(PrivilegedActions, AnNfsAppWhoseProgramEndsAsItStartsLetsGoWithinSeconds) {
  if (!useProductionFolders()) return;
  LoopDevice loop(ntfsHostImage("host.img", "Host Data"));
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  handOver();
  const std::string disk = attachHost(loop.path(), "Host"), partition = disk + "s1";
  ASSERT_FALSE(disk.empty());
  struct stat device {};
  ASSERT_EQ(::stat(loop.path().c_str(), &device), 0);
  const auto named = [](const char* name) { return [name](pid_t, pid_t p) { return commOf(p) == name; }; };
  struct Program {
    const char* what;
    std::function<bool(pid_t app, pid_t p)> is;
    const char* after = nullptr;  // the pause point past which it is the next to start
  };
  const Program programs[] = {
      {"rpcbind", named("rpcbind")},
      {"ntfs-3g", named("ntfs-3g")},
      {"the NFS server", named("ganesha.nfsd")},
      // Forked before the app's own namespaces: the next child of its first
      // process (one that lives in the test's) once the user's steps are done.
      {"the window's server", [](pid_t app, pid_t p) { return parentOf(p) == app && pidDepthOf(p) == 1; }, "nfs-resolved"},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.what);
    if (program.after) arm(program.after);
    auto app = nfsApp();
    ASSERT_TRUE(app->send(mountMessage(partition, root_ + "/Volumes/Host Data")));
    const pid_t first = app->pid();
    if (program.after) {
      EXPECT_TRUE(reached(program.after));
      release(program.after);
    }
    const pid_t victim = killedAsItStarts(first, [&](pid_t p) { return program.is(first, p); }, 120s);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_GT(victim, 0) << "the app started no " << program.what;
    const std::vector<pid_t> started = descendantsOf(first);
    const int code = app->reply(5s);
    EXPECT_NE(code, -1) << "no answer within 5 s";
    EXPECT_NE(code, nfsproto::kServed);
    const auto allEnded = [&] { return !app->running() && std::all_of(started.begin(), started.end(), ended); };
    EXPECT_TRUE(within(std::chrono::duration_cast<std::chrono::milliseconds>(killed + 5s - std::chrono::steady_clock::now()),
                       allEnded))
        << "a process of the app's is left 5 s after its " << program.what << " ended";
    EXPECT_TRUE(servedSlotsFree()) << "the app's slot is still held";
    EXPECT_TRUE(claimsFree()) << "the app's claim is still held";
    EXPECT_FALSE(vc::DeviceHolds::held(device.st_rdev)) << "root's hold is held";
    EXPECT_EQ(holderEntries(loop.path()), std::vector<std::string>());
    app->finish();
    if (HasFailure()) break;
  }
  EXPECT_TRUE(administrator({"detach", disk, "--root", root_}).ok());
}

// A volume the host mounted before the NFS app started (a FUSE one and a
// block one, in a folder of the host's or under /run, which the app's own
// /run hides), or while it serves, is let go at once when the host
// unmounts it while the app serves, as if the app were not there: its
// driver ends and its device opens exclusively within a second, and the
// app serves on. The app's mounts show none of them, even below a shared
// mount of the host's on its way to the machine folder, and nothing the app
// mounts reaches the host.
TEST_F(PrivilegedActions, AVolumeTheHostUnmountsWhileAnNfsAppServesIsLetGoAtOnce) {
  if (!useProductionFolders()) return;
  // The way to the machine folder: a shared mount of the host's.
  ASSERT_EQ(::mount(base_.c_str(), base_.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  std::shared_ptr<void> unbind(nullptr, [&](void*) { ::umount2(base_.c_str(), MNT_DETACH); });
  ASSERT_EQ(::mount(nullptr, base_.c_str(), nullptr, MS_SHARED, nullptr), 0) << std::strerror(errno);
  struct Row {
    const char* what;
    bool fuse;
    std::string folder;
    bool whileServed;
  };
  const Row rows[] = {
      {"exFAT through exfat-fuse in a folder of the host's", true, base_ + "/media/fuse", false},
      {"ext4 on a loop device in a folder of the host's", false, base_ + "/media/block", false},
      {"exFAT through exfat-fuse under /run", true, "/run/media/vc/fuse", false},
      {"ext4 on a loop device under /run", false, "/run/media/vc/block", false},
      {"ext4 on a loop device mounted while the app serves", false, base_ + "/media/later", true},
  };
  std::vector<std::unique_ptr<HostStick>> sticks;
  for (const Row& row : rows) {
    sticks.push_back(std::make_unique<HostStick>(base_ + "/stick-" + std::to_string(sticks.size()) + ".img", row.fuse, row.folder));
    if (!sticks.back()->made()) GTEST_SKIP() << "no loop device";
    if (!row.whileServed) {
      ASSERT_TRUE(sticks.back()->mount()) << row.what;
    }
  }
  handOver();
  auto app = nfsApp();
  ASSERT_TRUE(app->send(mountMessage("disk2s4", root_ + "/Volumes/Windows Data")));
  ASSERT_EQ(app->reply(600s), nfsproto::kServed) << partitionLog("disk2s4");
  for (size_t i = 0; i < sticks.size(); ++i) {
    if (rows[i].whileServed) {
      ASSERT_TRUE(sticks[i]->mount()) << rows[i].what;
    }
  }
  const pid_t init = appProcessesOf(app->pid()).init;
  ASSERT_GT(init, 0) << "the app has no pid 1 of its own";
  const std::string theirs = vctest::readFile("/proc/" + std::to_string(init) + "/mountinfo");
  const std::string ours = vctest::readFile("/proc/self/mountinfo");
  ASSERT_FALSE(propagationOf(ours, base_, "shared:").empty());
  for (const Row& row : rows) EXPECT_EQ(theirs.find(" " + row.folder + " "), std::string::npos) << row.what << "\n" << theirs;
  EXPECT_EQ(theirs.find(" shared:"), std::string::npos) << theirs;
  EXPECT_EQ(ours.find(" " + root_ + "/Volumes/"), std::string::npos) << "a mount of the app's reached the host";
  EXPECT_EQ(ours.find(std::string(" ") + ServedVolume::kWorkFolder), std::string::npos) << "a mount of the app's reached the host";
  for (size_t i = 0; i < sticks.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    std::string why;
    EXPECT_TRUE(sticks[i]->letGoWithin(1s, &why)) << why;
    EXPECT_TRUE(app->running()) << "the app ended";
  }
  const auto share = vctest::NfsShare::find("disk2s4", 10, kUser);
  ASSERT_TRUE(share);
  EXPECT_TRUE(share->client([](nfs_context* nfs) { return vctest::nfsWriteFile(nfs, "/after.txt", "served on\n"); }));
  app->finish();
}

// Whatever anybody mounted on the host, the NFS app serves, and its start
// answers in its usual time: it builds a root of its own rather than look at
// any mount of the host's, so none can make it refuse or wait (another
// user's FUSE mount, which refuses root; a path past PATH_MAX; a stack; a
// driver that never answers; a folder on the way swapped for a link while
// the app starts).
TEST_F(PrivilegedActions, AnNfsAppServesBesideWhateverAnybodyMounted) {
  if (!useProductionFolders()) return;
  const UsersMayMountFuse fuse(base_);
  ASSERT_TRUE(fuse.ok());
  const passwd* daemon = ::getpwnam("daemon");
  ASSERT_NE(daemon, nullptr) << "no other user";
  const uid_t other = daemon->pw_uid;
  handOver();
  // From the app's start to its answer; served, or a failure.
  const auto served = [&] {
    const auto start = std::chrono::steady_clock::now();
    auto app = nfsApp();
    EXPECT_TRUE(app->send(mountMessage("disk2s4", root_ + "/Volumes/Windows Data")));
    const int code = app->reply(120s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(code, nfsproto::kServed) << appRefusals() << partitionLog("disk2s4");
    app->finish();
    return took;
  };
  const auto usual = std::max(served(), served());
  const auto theirs = [&](const std::string& name) {
    const std::string folder = base_ + "/" + name;
    fs::create_directories(folder);
    EXPECT_EQ(::chown(folder.c_str(), other, other), 0);
    return folder;
  };
  struct Row {
    const char* what;
    std::function<std::shared_ptr<void>()> mount;  // nothing: not mounted
  };
  const Row rows[] = {
      {"another user's FUSE mount without allow_other",
       [&]() -> std::shared_ptr<void> {
         auto m = std::make_shared<PassthroughFuse>(theirs("their-files"), base_ + "/their-view", other, false);
         return m->mounted() ? m : nullptr;
       }},
      {"a mount whose path is longer than PATH_MAX",
       [&]() -> std::shared_ptr<void> {
         auto m = std::make_shared<MountPastPathMax>(base_);
         return m->mounted() ? m : nullptr;
       }},
      {"twenty mounts stacked on one folder",
       [&]() -> std::shared_ptr<void> {
         auto m = std::make_shared<StackedMounts>(base_ + "/stacked", 20);
         return m->count() == 20 ? m : nullptr;
       }},
      {"a FUSE mount of root's whose driver never answers",
       [&]() -> std::shared_ptr<void> {
         fs::create_directories(base_ + "/root-files");
         auto m = std::make_shared<PassthroughFuse>(base_ + "/root-files", base_ + "/root-view", 0, false);
         if (!m->mounted()) return nullptr;
         m->stop();
         return m;
       }},
      {"another user's FUSE mount whose driver never answers",
       [&]() -> std::shared_ptr<void> {
         auto m = std::make_shared<PassthroughFuse>(theirs("their-stopped"), base_ + "/their-stopped-view", other, false);
         if (!m->mounted()) return nullptr;
         m->stop();
         return m;
       }},
      {"a folder on the way to a mount swapped for a link while the app starts",
       [&]() -> std::shared_ptr<void> {
         auto m = std::make_shared<SwappedWay>(base_);
         return m->mounted() ? m : nullptr;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::shared_ptr<void> mounted = row.mount();
    ASSERT_TRUE(mounted) << "cannot be mounted";
    const auto took = served();
    EXPECT_LE(took, 3 * usual + 5s) << "the start took " << took.count() << " ms, " << usual.count() << " ms alone";
  }
}

// A detach whose holder does not let go in time says what it did: the
// device is out of the user's record and of the machine's file, no longer
// the user's, and is attached again once nothing holds it.
TEST_F(PrivilegedActions, ADetachWhoseHolderHoldsOnSaysWhatItDid) {
  auto served = servedHostPartition();
  if (!served) GTEST_SKIP() << "no loop device";
  arm("nfs-letting-go");
  std::shared_ptr<void> letGo(nullptr, [&](void*) { release("nfs-letting-go"); });
  testLimit("let-go", 2);
  const auto detached = administrator({"detach", served->disk, "--root", root_});
  testLimit("let-go", std::nullopt);
  EXPECT_TRUE(reachedNow("nfs-letting-go")) << "the detach did not tell the app";
  EXPECT_FALSE(detached.ok());
  EXPECT_NE(detached.err.find("out of this user's record and " + served->disk + " out of the machine's file"),
            std::string::npos)
      << detached.err;
  EXPECT_TRUE(vc::HostAttachments::recordedFor(kUser).empty());
  EXPECT_EQ(vctest::readFile(root_ + "/machine.json").find("\"" + served->disk + "\""), std::string::npos);
  release("nfs-letting-go");
  EXPECT_TRUE(within(10s, [&] { return !served->app->running(); })) << "the app did not let go";
  givenTo(served->loop->path(), served->other);
}

TEST_F(PrivilegedActions, RaisedWorkRunsOnAnAttachedHostDevice) {
  const std::string bytes = hostImage("target.img", '\0');
  LoopDevice loop(bytes);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  handOver();
  const std::string disk = attachHost(loop.path(), "Target");
  ASSERT_FALSE(disk.empty());
  asUser("mkdir -p \"$1/Applications/Marker.app\" && echo here > \"$1/Applications/Marker.app/marker\"", {root_});

  // The system clone: the disk erased as APFS, the running system restored onto it.
  auto erased = asRoot("diskutil", {"eraseDisk", "APFS", "Target", disk});
  ASSERT_TRUE(erased.ok()) << erased.out << erased.err;
  EXPECT_NE(runProgram("/usr/sbin/sfdisk", {"--dump", loop.path()}).out.find("7C3457EF-0000-11AA-AA11-00306543ECAC"),
            std::string::npos);
  const std::string volume = apfsVolume("Target");
  ASSERT_FALSE(volume.empty());
  auto restored = asRoot("asr", {"restore", "--no-personalization", "--noprompt", "--source", "/", "--target",
                                 "/dev/" + volume, "--erase", "--verbose", "--puppetstrings"});
  EXPECT_TRUE(restored.ok()) << restored.out << restored.err;
  bool copied = false;
  for (const auto& e : fs::recursive_directory_iterator(root_ + "/Volumes")) {
    copied = copied || e.path().string().ends_with("/Applications/Marker.app/marker");
  }
  EXPECT_TRUE(copied) << "the running system's applications did not reach the restored volume";

  // The SMART driver set-up: copied as the user, loaded through root.
  AsIfPkexec launcher;
  SmartDriverSetup setup(&launcher);
  setup.setBundlePath(bundle());
  EXPECT_TRUE(setup.installATASmartDriver());
  struct stat st {};
  ASSERT_EQ(::stat((root_ + "/Library/Extensions/" + SmartDriverSetup::kDriverName).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_NE(vctest::readFile(root_ + "/calls.jsonl").find("kextload"), std::string::npos);
}

// A volume has one writer, root's own too. While the user's NFS app serves
// a partition of a host device and its client writes, the user's raised
// disk tools refuse that partition, and the disk it lies on, as in use
// before they write a byte: the bytes around the partition stay as they
// were, the app serves on, and every file the client was told it wrote
// reads back whole from a clean volume once the app let go. The other way
// round, an app is refused bytes a raised call claimed, until that call ended.
TEST_F(PrivilegedActions, RaisedDiskToolsWriteNoBytesAnAppServes) {
  ASSERT_TRUE(useProductionFolders());
  // The block restores' source: a FAT volume of 16 MiB on an image disk of the machine's.
  const std::string sourceImage = machine_->makeImage("source.img", 16 << 20);
  ASSERT_TRUE(runProgram("/usr/sbin/mkfs.fat", {"-n", "SOURCE", sourceImage}).ok());
  const std::string source = machine_->attach(sourceImage);
  ASSERT_FALSE(source.empty());
  auto served = servedHostPartition();
  if (!served) return;
  const std::string &disk = served->disk, &partition = served->partition, &device = served->loop->path();
  const auto share = vctest::NfsShare::find(partition, 10, kUser);
  ASSERT_TRUE(share);
  // The client writes files of their own bytes until told to stop, naming
  // each one acknowledged: 2000 of 16 KiB fit the volume however slow the calls.
  const std::string stop = base_ + "/stop-writing", acked = base_ + "/acked";
  const auto bytesOf = [](int i) { return std::string(size_t{16} << 10, static_cast<char>('a' + i % 26)) + std::to_string(i); };
  auto writing = std::async(std::launch::async, [&] {
    return share->client([&](nfs_context* nfs) {
      for (int i = 0; i < 2000 && ::access(stop.c_str(), F_OK) != 0; ++i) {
        if (!vctest::nfsWriteFile(nfs, "/w-" + std::to_string(i), bytesOf(i))) return false;
        std::ofstream(acked, std::ios::app) << i << "\n";
      }
      return true;
    }, 600);
  });
  std::shared_ptr<void> stopWriting(nullptr, [&](void*) { vctest::writeFile(stop, ""); });
  ASSERT_TRUE(within(60s, [&] { return !vctest::readFile(acked).empty(); })) << "the client wrote nothing";
  // The device outside the partition: its table and the free space after it.
  const auto around = [&] {
    std::ifstream in(device, std::ios::binary);
    std::string head(1 << 20, '\0'), tail(15 << 20, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    in.seekg(65 << 20);
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    return in ? head + tail : std::string();
  };
  const std::string before = around();
  ASSERT_FALSE(before.empty());
  struct Call {
    const char* what;
    std::string tool;
    Args args;
  };
  // The partition's own first (a rename needs its volume as it is), then its disk's.
  const Call calls[] = {
      {"rename of the partition", "diskutil", {"rename", partition, "Renamed"}},
      {"eraseVolume of the partition", "diskutil", {"eraseVolume", "ExFAT", "ERASED", partition}},
      {"asr restore onto the partition", "asr", {"restore", "--source", "/dev/" + source, "--target", "/dev/" + partition, "--erase", "--noprompt"}},
      {"eraseVolume free of the partition", "diskutil", {"eraseVolume", "free", "none", partition}},
      {"asr restore onto the disk", "asr", {"restore", "--source", "/dev/" + source, "--target", "/dev/" + disk, "--erase", "--noprompt"}},
      {"eraseVolume of the disk", "diskutil", {"eraseVolume", "ExFAT", "ERASED", disk}},
      {"eraseDisk", "diskutil", {"eraseDisk", "ExFAT", "ERASED", "MBR", disk}},
      {"partitionDisk", "diskutil", {"partitionDisk", disk, "1", "MBR", "ExFAT", "NEW", "R"}},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    const auto r = asRoot(call.tool, call.args);
    EXPECT_FALSE(r.ok()) << "it wrote a partition its app serves: " << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("in use"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(around() == before) << "it wrote the disk before it was refused";
    EXPECT_TRUE(served->app->running()) << "the app ended";
  }
  vctest::writeFile(stop, "");
  EXPECT_TRUE(writing.get()) << "the client's writes failed";
  served->app->finish();
  std::map<std::string, std::string> written;
  std::istringstream lines(vctest::readFile(acked));
  for (int i; lines >> i;) written["w-" + std::to_string(i)] = bytesOf(i);
  EXPECT_EQ(notReadBack(device, 1 << 20, 64 << 20, written), "");

  // A call of root's that claimed the partition's bytes (a worker's own
  // claim, without the machine's lock) keeps an app from them until it ended.
  const std::string letGo = base_ + "/let-go-claim";
  auto claiming = std::async(std::launch::async, [&] {
    return rogueRun({"call", "diskutil", "eraseVolume", "ExFAT", "ERASED", partition, "--", "frame", "12", numberOf(device),
                     std::to_string(1 << 20), std::to_string(64 << 20), "then", "wait", letGo});
  });
  std::shared_ptr<void> letItGo(nullptr, [&](void*) { vctest::writeFile(letGo, ""); });
  // Asked without taking a lock, which the call's own claim would meet.
  const auto claimHeld = [] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(devicesFolder(), ec)) {
      const vc::UniqueFd fd(e.path().extension() == ".writers" ? ::open(e.path().c_str(), O_RDWR | O_CLOEXEC) : -1);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      if (fd && ::fcntl(fd.get(), F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK) return true;
    }
    return false;
  };
  ASSERT_TRUE(within(60s, claimHeld)) << "the call claimed nothing";
  auto refused = nfsApp();
  ASSERT_TRUE(refused->send(mountMessage(partition, root_ + "/Volumes/Host Data")));
  EXPECT_EQ(refused->reply(60s), nfsproto::kInUse) << "an app serves bytes a call of root's claimed";
  EXPECT_NE(partitionLog(partition).find("written by a disk tool of root's"), std::string::npos) << partitionLog(partition);
  refused.reset();
  vctest::writeFile(letGo, "");
  const auto claimed = claiming.get();
  EXPECT_EQ(claimed.out, "1\n") << claimed.out << claimed.err;
  EXPECT_TRUE(within(5s, [] { return claimsFree(); })) << "the call's claim outlived it";
  auto again = nfsApp();
  ASSERT_TRUE(again->send(mountMessage(partition, root_ + "/Volumes/Host Data")));
  EXPECT_EQ(again->reply(600s), nfsproto::kServed) << partitionLog(partition);
  again->finish();
  EXPECT_TRUE(administrator({"detach", disk, "--root", root_}).ok());
}

}  // namespace
