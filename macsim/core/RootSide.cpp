#include "core/RootSide.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "Platform/FolderFd.h"
#include "Platform/HostAttachments.h"
#include "Platform/MachineFolder.h"
#include "Platform/RootRecord.h"
#include "Platform/RootState.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"
#include "core/ChannelPorter.h"
#include "core/MonitorChannel.h"
#include "core/MonitorSession.h"
#include "core/OpenedDevices.h"
#include "core/RootMonitor.h"
#include "Platform/SessionSlots.h"
#include "core/WorkerOutput.h"

namespace macsim::RootSide {
namespace {

constexpr char kAppsRecord[] = "installed-apps";

struct State {
  std::string invoked;
  std::string cwd;  // --cwd: entered after the drop
  bool entered = false;
  vc::FolderFd taken;  // the machine folder take() checked, or an administrator's command opened
  vc::UniqueFd slot;   // a raised call's session slot (SessionSlots), held by every root process of the call
  std::optional<User> user;
  std::vector<HostDevice> devices;  // in a worker: those root's monitor opened
  std::vector<std::string> apps;
  std::vector<std::string> reservedIds;  // in a worker: disks root's record names for the user
  std::string tool;  // the call as root received it, before the drop
  std::vector<std::string> args;
  std::optional<dev_t> attaching;
  int channel = -1;  // the worker's end
  pid_t monitor = -1;
};
State& state() {
  static State s;
  return s;
}

// The answer to a request of `kind` just sent. A request that counted
// bytes (`size`, read from `source` at its start) sends them once root
// answered kGo, and then waits for the answer.
std::vector<std::string> answerTo(uint32_t kind, int source = -1, uint64_t size = 0) {
  std::vector<std::string> reply;
  uint32_t answered = 0;
  const int channel = state().channel;
  if (!MonitorChannel::receive(channel, MonitorChannel::replyLimits, answered, reply)) return {};
  if (answered == MonitorChannel::kGo) {
    std::string piece(static_cast<size_t>(std::min<uint64_t>(size, MonitorChannel::kIoBytes)), '\0');
    for (uint64_t done = 0; done < size;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, piece.size()));
      const ssize_t n = ::pread(source, piece.data(), want, static_cast<off_t>(done));
      if (n <= 0 ||
          !MonitorChannel::sendWithBytes(channel, MonitorChannel::kData, {}, std::string_view(piece.data(), static_cast<size_t>(n)))) {
        // Root waits for bytes that will not come: hang up rather than leave it waiting.
        ::shutdown(channel, SHUT_RDWR);
        return {};
      }
      done += static_cast<uint64_t>(n);
    }
    if (!MonitorChannel::receive(channel, MonitorChannel::replyLimits, answered, reply)) return {};
  }
  return answered == kind ? reply : std::vector<std::string>();
}

// One request and its answer.
std::vector<std::string> ask(uint32_t kind, const std::vector<std::string>& parts, int source = -1, uint64_t size = 0) {
  const int channel = state().channel;
  return channel >= 0 && MonitorChannel::send(channel, kind, parts) ? answerTo(kind, source, size) : std::vector<std::string>();
}

// Root's answer to a write, zeroing, flush or claim: "1", or "0" and why.
bool done(const std::vector<std::string>& reply, std::string* why) {
  if (reply.size() == 1 && reply[0] == "1") return true;
  if (why) *why = reply.size() == 2 && reply[0] == "0" ? reply[1] : "root's monitor did not answer";
  return false;
}

// In a worker: the device root opened that `path` leads to now. Whichever
// it is, it is one root opened for this user.
const HostDevice* openedDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return nullptr;
  for (const HostDevice& d : state().devices) {
    if (d.rdev == st.st_rdev) return &d;
  }
  return nullptr;
}

// The working folder asked for, entered with the rights the call runs with.
bool enterWorkingFolder(std::string* why) {
  const std::string cwd = std::exchange(state().cwd, std::string());
  if (cwd.empty() || ::chdir(cwd.c_str()) == 0) return true;
  *why = "cannot enter " + cwd;
  return false;
}

// The machine folder, opened once by root (take() did it for a raised
// call, an administrator's attach and detach before they enter), without
// following a link anywhere on its path, when it is the asker's own and
// nobody else may write it.
vc::FolderFd ownFolder(const std::string& folder, bool mayBeMissing, struct stat& st, std::string* why, bool* rootMakes) {
  vc::FolderFd machine = std::move(state().taken);
  if (!machine) {
    machine = vc::FolderFd::openWithParents(folder);
    if (!machine && errno == ENOENT && mayBeMissing && askingUser() == 0) {
      *rootMakes = true;
      return {};
    }
    if (!machine && errno == ENOENT) {
      *why = "there is no machine at " + folder + " (make one with macsim init)";
      return {};
    }
  }
  const uid_t asker = askingUser();
  // Root's own machine, asked for by root; a folder others may write (a
  // shared /tmp) is nobody's own. Every refusal reads the same.
  if (!machine || ::fstat(machine.get(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) ||
      (asker != 0 && st.st_uid != asker)) {
    *why = vc::MachineFolder::refusal(folder);
    return {};
  }
  return machine;
}

// The worker's side of the fork: it waits until the raised process let go
// of the user's standard streams (so no close of root's is ever their
// last), then drops fully to the owner and does the call.
bool becomeWorker(const std::string& folder, const vc::FolderFd& machine, const User& user, int go, pid_t parent) {
  char byte;
  while (::read(go, &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(go);
  // The credentials change clears the parent-death signal: set it after.
  // Not dropped, it is still root's: it writes nothing into the streams it holds.
  if (!vc::UserRights::dropFully(user) || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
    ::_exit(77);
  }
  // Root walked the path: the owner must reach the same folder by it, or a
  // folder of theirs that only root can enter would be told apart.
  if (!vc::MachineFolder::leadsTo(folder, machine)) {
    std::fprintf(stderr, "macsim: %s\n", vc::MachineFolder::refusal(folder).c_str());
    ::_exit(77);
  }
  state().user = user;
  return true;
}

// How long a worker whose session ended has to end on its own: it was
// told why (a refusal, a detach, its own hang-up), and has nothing left to
// ask root for.
constexpr auto kWindDown = std::chrono::seconds(3);

// `pid` reaped, or ended (SIGKILL) at `until` and reaped within a few
// seconds more; its status (SIGKILL's number when it was killed but did
// not end). A process killed but asleep where the user holds the key (a
// close of a pipe whose lock a process of the user's holds) is left to end later.
std::optional<int> waitFor(pid_t pid, std::chrono::steady_clock::time_point until) {
  int status = 0;
  bool killed = false;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= until) {
      if (killed) return SIGKILL;
      ::kill(pid, SIGKILL);
      killed = true;
      until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    }
    ::usleep(5000);
  }
}

// The raised process's side once the worker runs: it carries the worker's
// frames to the monitor and back until the session ends, gives the worker
// a moment to end (kWindDown, none past the deadline), ends it, and exits
// as the worker did once the monitor ended too: no process of the call's
// outlives its session by more than seconds, and the call's slot, which
// each holds, is free only once both are gone.
// An administrator's call (`output`) that its deadline ended says so: `late`.
[[noreturn]] void carry(int channel, int monitorEnd, pid_t monitor, pid_t worker,
                        std::chrono::steady_clock::time_point deadline, WorkerOutput* output, const std::string& late) {
  const vc::UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, worker, 0)));
  std::vector<vc::UniqueFd> came = ChannelPorter::relay(channel, monitorEnd, ended.get(), deadline, kWindDown);
  ::close(channel);
  ::close(monitorEnd);
  vc::RootState::pause("session-ended");
  const auto now = std::chrono::steady_clock::now();
  const bool overran = now >= deadline;
  const int status = waitFor(worker, std::min(deadline, now + kWindDown)).value_or(1 << 8);
  // The monitor lets go of everything once its socket closed (a tool of its within its grace).
  waitFor(monitor, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  if (output) output->finish();
  if (output && overran && WIFSIGNALED(status)) {
    std::fprintf(stderr, "macsim: %s\n", late.c_str());
    ::_exit(1);
  }
  // A descriptor that came on the channel is closed last: its close may wait on the user.
  if (WIFSIGNALED(status)) ::_exit(128 + WTERMSIG(status));
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Sockets made close-on-exec, with room for one range's frame, which the
// kernel holds within the system's limits.
bool channelPair(int ends[2]) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    const int bytes = MonitorChannel::kBufferBytes;
    ::setsockopt(ends[i], SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    ::setsockopt(ends[i], SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  return true;
}

bool refuse(std::string* why, const std::string& text) {
  *why = text;
  return false;
}

// A user's folder: root starts its monitor (which opens the devices root's
// record names for the user), then the worker, and carries their frames.
bool splitForUser(const std::string& folder, vc::FolderFd machine, const User& user, std::string* why) {
  State& s = state();
  vc::RootState::pause("owner");
  auto records = vc::RootRecord::forOwner(user.uid());
  if (records) s.apps = vc::RootRecord::lines(*records, kAppsRecord);
  for (const vc::HostAttachments::Device& d : vc::HostAttachments::recordedFor(user.uid())) {
    if (!d.id.empty()) s.reservedIds.push_back(d.id);
  }
  int channel[2], monitorEnds[2], go[2];
  if (!channelPair(channel) || !channelPair(monitorEnds) || ::pipe2(go, O_CLOEXEC) != 0) {
    return refuse(why, "cannot make the monitor's channel");
  }
  // Root's end takes no descriptor; a test may have it take them, as a kernel that cannot refuse them would.
  if (!vc::RootState::testLimit("take-descriptors")) MonitorChannel::refuseDescriptors(channel[0]);
  // An administrator's command: the worker gets no stream of the
  // administrator's; root shows what it says.
  std::unique_ptr<WorkerOutput> output = raised() ? nullptr : WorkerOutput::make();
  if (!raised() && !output) return refuse(why, "cannot make the worker's streams");
  const auto sessionTime = MonitorSession::timeFor(s.tool, s.args, !raised());
  const RootMonitor::Setup setup{user.uid(), s.slot.get(), s.tool, s.args, s.attaching,
                                 std::chrono::steady_clock::now() + sessionTime};
  const pid_t self = ::getpid();
  const pid_t monitor = ::fork();
  if (monitor < 0) return refuse(why, "cannot start root's monitor");
  if (monitor == 0) RootMonitor::run(monitorEnds[1], setup);
  ::close(monitorEnds[1]);
  if (!RootMonitor::opened(monitorEnds[0], s.devices, why, std::chrono::seconds(60))) {
    ::kill(monitor, SIGKILL);
    ::waitpid(monitor, nullptr, 0);
    return false;
  }
  const pid_t worker = ::fork();
  if (worker < 0) return refuse(why, "cannot start the worker");
  if (worker == 0) {
    for (int fd : {channel[0], monitorEnds[0], go[1]}) ::close(fd);
    s.slot.reset();
    if (output && !output->handToWorker()) ::_exit(77);
    output.reset();
    // Nothing else of root's, or of whoever started root, reaches the user's process.
    if (!vc::UserRights::keepOnly({0, 1, 2, channel[1], go[0], machine.get()})) ::_exit(77);
    s.channel = channel[1];
    s.monitor = monitor;
    return becomeWorker(folder, machine, user, go[0], self);
  }
  ::close(channel[1]);
  ::close(go[0]);
  ::signal(SIGPIPE, SIG_IGN);
  // The worker holds the user's standard streams now: none stays here. An
  // administrator's stay: they are root's own, and root shows the worker's text on them.
  std::vector<int> kept = {channel[0], monitorEnds[0], go[1], s.slot.get()};
  if (output) {
    output->start();
    kept.insert(kept.end(), {1, 2});
    for (const int fd : output->rootEnds()) kept.push_back(fd);
  }
  if (!RootMonitor::tellWorker(monitorEnds[0], worker, std::chrono::seconds(30)) || !vc::UserRights::keepOnly(kept)) {
    ::kill(worker, SIGKILL);
  }
  ::close(go[1]);
  carry(channel[0], monitorEnds[0], monitor, worker, setup.deadline, output.get(),
        "the machine at " + folder + " did not answer within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(sessionTime).count()) +
            " seconds: a process of its owner's kept it waiting (its machine.json or its lock, or the owner stopped the "
            "call's process)");
}

bool enterAsRoot(const std::string& folder, bool mayBeMissing, std::string* why) {
  struct stat st {};
  bool rootMakes = false;
  vc::FolderFd machine = ownFolder(folder, mayBeMissing, st, why, &rootMakes);
  if (rootMakes) return true;  // root makes its own
  if (!machine) return false;
  if (st.st_uid == 0) return true;
  // The asking user (the folder's owner) as the user database knows them.
  std::optional<User> account = User::account(st.st_uid);
  if (!account) return refuse(why, vc::MachineFolder::refusal(folder));
  // Root's walk met no link: its ".." are the path's own, and the owner walks the path without them.
  return splitForUser(std::filesystem::path(folder).lexically_normal().string(), std::move(machine), *account, why);
}

}  // namespace

bool take(std::vector<std::string>& args, std::string* why) {
  std::string machine, cwd;
  size_t i = 0;
  for (; i + 1 < args.size(); i += 2) {
    if (args[i] == "--machine") machine = args[i + 1];
    else if (args[i] == "--cwd") cwd = args[i + 1];
    else break;
  }
  if (i >= args.size()) {
    *why = "no tool named after --machine";
    return false;
  }
  // The cheap check first: a user has so many raised calls at once.
  const uid_t asker = askingUser();
  std::optional<vc::UniqueFd> slot;
  if (asker == static_cast<uid_t>(-1)) {
    *why = vc::MachineFolder::refusal(machine);
    return false;
  }
  if (raised() && !(slot = vc::SessionSlots::take(asker, vc::SessionSlots::Kind::raisedCall, why))) return false;
  vc::FolderFd folder = vc::MachineFolder::openOwned(machine, asker, why);
  if (!folder) return false;
  if (slot) state().slot = std::move(*slot);
  if (!cwd.empty() && cwd.front() != '/') {
    *why = "the working folder " + cwd + " is not an absolute path";
    return false;
  }
  const char* pkexecUid = std::getenv("PKEXEC_UID");
  const std::string keep = pkexecUid ? pkexecUid : "";
  const std::vector<std::string> test = vc::RootState::testEnvironment();
  ::clearenv();
  ::setenv("PATH", kRootPath, 1);
  ::setenv("MACSIM_ROOT", machine.c_str(), 1);
  if (!keep.empty()) ::setenv("PKEXEC_UID", keep.c_str(), 1);
  vc::RootState::keepTestEnvironment(test);
  state().taken = std::move(folder);
  state().cwd = cwd;
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
  setInvokedPath(args.front());
  return true;
}

uid_t askingUser() {
  const char* text = std::getenv("PKEXEC_UID");
  if (!text || !*text) return ::getuid();
  char* end = nullptr;
  unsigned long uid = std::strtoul(text, &end, 10);
  return *end == '\0' && uid < UINT_MAX ? static_cast<uid_t>(uid) : static_cast<uid_t>(-1);
}

bool raised() { return std::getenv("PKEXEC_UID") && ::geteuid() == 0 && askingUser() != 0; }

const std::string& invokedPath() { return state().invoked; }
void setInvokedPath(std::string path) { state().invoked = std::move(path); }

bool enter(const std::string& folder, bool mayBeMissing, std::string* why) {
  State& s = state();
  if (s.entered) return true;
  // Walked from "/" without a link: a relative path from where this process stands.
  std::error_code ec;
  const std::string path = folder.empty() ? folder : std::filesystem::absolute(folder, ec).string();
  if (::geteuid() == 0 && !enterAsRoot(path, mayBeMissing, why)) return false;
  s.entered = true;
  return enterWorkingFolder(why);
}

void useFolder(vc::FolderFd folder) { state().taken = std::move(folder); }

std::optional<User> actingFor() { return state().user; }

pid_t monitorPid() { return state().monitor; }

std::optional<HostDevice> hostDevice(const std::string& path) {
  const HostDevice* opened = state().user ? openedDevice(path) : nullptr;
  if (!opened) return std::nullopt;
  return *opened;
}

bool readDevice(const HostDevice& device, uint64_t offset, char* into, size_t n, bool pastCache, std::string* why) {
  if (n == 0 || n > MonitorChannel::kIoBytes) return n == 0;
  const auto reply = ask(pastCache ? MonitorChannel::kReadDisk : MonitorChannel::kRead,
                         {numberText(device.rdev), std::to_string(offset), std::to_string(n)});
  if (reply.size() != 2 || reply[0] != "1" || reply[1].size() != n) {
    if (why) *why = reply.size() == 2 && reply[0] == "0" ? reply[1] : "root's monitor did not answer";
    return false;
  }
  std::memcpy(into, reply[1].data(), n);
  return true;
}

bool writeDevice(const HostDevice& device, uint64_t offset, const char* from, size_t n, std::string* why) {
  if (n == 0 || n > MonitorChannel::kIoBytes) return n == 0;
  // The bytes ride in the request's own frame: root takes them from its end of the channel.
  const int channel = state().channel;
  const bool sent = channel >= 0 && MonitorChannel::sendWithBytes(channel, MonitorChannel::kWrite,
                                                                  {numberText(device.rdev), std::to_string(offset)},
                                                                  std::string_view(from, n));
  return done(sent ? answerTo(MonitorChannel::kWrite) : std::vector<std::string>(), why);
}

bool zeroDevice(const HostDevice& device, uint64_t offset, uint64_t length, std::string* why) {
  if (length == 0) return true;
  return done(ask(MonitorChannel::kZero, {numberText(device.rdev), std::to_string(offset), std::to_string(length)}), why);
}

bool flushDevice(const HostDevice& device, std::string* why) {
  return done(ask(MonitorChannel::kFlush, {numberText(device.rdev)}), why);
}

bool claimDevice(const HostDevice& device, uint64_t offset, uint64_t length, std::string* why) {
  if (length == 0) return true;
  return done(ask(MonitorChannel::kClaim, {numberText(device.rdev), std::to_string(offset), std::to_string(length)}), why);
}

vc::ProcessResult runOnDevice(const DeviceCommand& command, const std::string& path, int input) {
  vc::ProcessResult r;
  const HostDevice* device = openedDevice(path);
  if (!device) {
    r.startError = path + " is not a host device an administrator attached to this machine";
    return r;
  }
  struct stat st {};
  const uint64_t size = input >= 0 && ::fstat(input, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  if (input >= 0 && !S_ISREG(st.st_mode)) {
    r.startError = "cannot run " + command.verbName() + " on " + path + ": its input is no file";
    return r;
  }
  std::vector<std::string> parts = command.encode();
  parts.insert(parts.begin(), {numberText(device->rdev), std::to_string(size)});
  const std::vector<std::string> reply = ask(MonitorChannel::kDevice, parts, input, size);
  if (reply.size() != 5) {
    r.startError = "cannot run " + command.verbName() + " on " + path + ": root's monitor did not answer";
    return r;
  }
  r.started = reply[0] == "1";
  r.exitStatus = std::atoi(reply[1].c_str());
  r.out = reply[2];
  r.err = reply[3];
  r.startError = reply[4];
  return r;
}

std::vector<std::string> installedApps() { return state().apps; }

bool recordPackage(int fd, std::string* why) {
  struct stat st {};
  const uint64_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  const auto reply = ask(MonitorChannel::kRecordPackage, {std::to_string(size)}, fd, size);
  if (why) *why = reply.size() == 2 ? reply[1] : reply.empty() ? "root's monitor did not answer" : "";
  return reply.size() == 1 && reply[0] == "1";
}

void setCall(const std::string& tool, const std::vector<std::string>& args) {
  state().tool = tool;
  state().args = args;
}

void setAttaching(dev_t rdev) { state().attaching = rdev; }

std::vector<std::string> reservedDiskIds() { return state().reservedIds; }

bool reportAttached(const std::string& id, std::string* why) {
  State& s = state();
  if (!s.attaching) return true;
  if (!s.user) return vc::HostAttachments::setId(::geteuid(), *s.attaching, id, why);  // root's own machine
  const auto reply = ask(MonitorChannel::kAttached, {id});
  if (why) *why = reply.size() == 2 ? reply[1] : reply.empty() ? "root's monitor did not answer" : "";
  return reply.size() == 1 && reply[0] == "1";
}

}  // namespace macsim::RootSide
