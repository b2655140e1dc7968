#include "core/RootSide.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "Platform/FolderFd.h"
#include "Platform/HostAttachments.h"
#include "Platform/MachineFolder.h"
#include "Platform/RootRecord.h"
#include "Platform/RootState.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"
#include "core/DeviceHolds.h"
#include "core/DeviceRange.h"
#include "core/DeviceService.h"
#include "core/MonitorChannel.h"
#include "core/MonitorSession.h"
#include "core/OpenedDevices.h"
#include "core/WorkerWatch.h"
#include "tools/CheckedPackage.h"

namespace macsim::RootSide {
namespace {

constexpr char kAppsRecord[] = "installed-apps";

struct State {
  std::string invoked;
  std::string cwd;  // --cwd: entered after the drop
  bool entered = false;
  vc::FolderFd taken;  // the machine folder take() checked
  std::optional<User> user;
  OpenedDevices devices;
  std::vector<std::string> apps;
  std::string tool;  // the call as root received it, before the drop
  std::vector<std::string> args;
  int channel = -1;  // the worker's end
};
State& state() {
  static State s;
  return s;
}

uid_t askingUser() {
  const char* text = std::getenv("PKEXEC_UID");
  if (!text || !*text) return ::getuid();
  char* end = nullptr;
  unsigned long uid = std::strtoul(text, &end, 10);
  return *end == '\0' && uid < UINT_MAX ? static_cast<uid_t>(uid) : static_cast<uid_t>(-1);
}

std::vector<std::string> ask(uint32_t kind, const std::vector<std::string>& parts, int passed = -1) {
  std::vector<std::string> reply;
  uint32_t answered = 0;
  const int channel = state().channel;
  if (channel < 0 || !MonitorChannel::send(channel, kind, parts, passed) ||
      !MonitorChannel::receive(channel, MonitorChannel::replyLimits, answered, reply, nullptr) || answered != kind) {
    return {};
  }
  return reply;
}

// In a worker: the opened device `path` leads to now. Whichever it is, it is
// one root opened for this user.
const OpenedDevices::Device* openedDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return nullptr;
  return state().devices.byNumber(numberText(st.st_rdev));
}

// --- the monitor ---

// A frame's bytes, once its first came, arrive together (the worker writes
// a frame at once).
constexpr auto kFrameTime = std::chrono::seconds(30);
// A detach waits this long for the sessions holding the device to end:
// each ends as soon as it is told, its running tool within its grace.
constexpr auto kLetGoTime = std::chrono::seconds(30);

// A package's reading: a little, and the time to read it at a slow disk's
// pace (its bytes are read twice: its digest, then its applications').
std::chrono::steady_clock::duration recordTime(uint64_t size) {
  return std::chrono::seconds(5) + std::chrono::milliseconds(size / ((16u << 20) / 1000));
}

// The device a request names, while root's record still names it for the
// user as root opened it: anything else ends the session.
const OpenedDevices::Device* standing(const std::vector<std::string>& parts) {
  const OpenedDevices::Device* device = parts.empty() ? nullptr : state().devices.byNumber(parts[0]);
  return device && state().devices.standing(*device) ? device : nullptr;
}

constexpr char kNotAttached[] = "not a host device an administrator attached to this machine";

// "major:minor", then a DeviceCommand's parts (DeviceService).
Answer serveDevice(const std::vector<std::string>& parts, const vc::UniqueFd& input, uid_t owner,
                   const WorkerWatch& watch, MonitorSession& session) {
  const OpenedDevices::Device* device = standing(parts);
  if (!device) return Answer{{"0", "127", "", "", kNotAttached}};
  return DeviceService::serve(std::vector<std::string>(parts.begin() + 1, parts.end()), input, *device, owner, watch,
                              session);
}

// "major:minor", then the range's parts (DeviceRange).
Answer serveRange(uint32_t kind, const std::vector<std::string>& parts, const vc::UniqueFd& passed,
                  const WorkerWatch& watch, MonitorSession& session) {
  const OpenedDevices::Device* device = standing(parts);
  if (!device) return {{"0", kNotAttached}, false};
  DeviceRange::Served served = DeviceRange::serve(kind, std::vector<std::string>(parts.begin() + 1, parts.end()), passed,
                                                  device->fd.get(), device->device.size, session, watch);
  return {std::move(served.reply), !served.refused};
}

// The applications of the package handed over as `package`, recorded only
// once root read it itself and found the digest of a package the
// installer's call named and has not recorded yet. Root reads no more than
// a package may hold, only a copy its maker paid for in stored bytes,
// within the request's deadline (and the session's) and while the worker is
// there.
Answer serveRecordPackage(const vc::UniqueFd& package, uid_t owner, const WorkerWatch& watch, MonitorSession& session) {
  auto refused = [](const std::string& why) { return Answer{{"0", why}}; };
  const std::map<std::string, std::string> left = session.packagesLeft();
  if (left.empty()) return refused("this call installs no other package whose digest it names");
  auto folder = vc::RootRecord::forOwner(owner);
  if (!folder) return refused("root's own folder cannot be made");
  std::string why;
  const auto size = CheckedPackage::packageSize(package.get(), &why);
  if (!size) return refused(why);
  if (why = session.readPackage(*size); !why.empty()) return refused(why);
  const RequestBounds bounds(watch, recordTime(*size), session.deadline());
  vc::RootState::pause("package-read");
  const auto goOn = [&] {
    if (!bounds.goOn()) return false;
    vc::RootState::pause("package-chunk");
    return true;
  };
  std::vector<std::string> digests;
  const auto apps = CheckedPackage::appDigests(package.get(), left, &why, goOn, &digests);
  if (!apps) return refused(why);
  session.recorded(digests);
  std::vector<std::string> kept;
  for (const std::string& line : vc::RootRecord::lines(*folder, kAppsRecord)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && !apps->count(line.substr(space + 1))) kept.push_back(line);
  }
  for (const auto& [app, hex] : *apps) {
    if (app.find('\n') == std::string::npos) kept.push_back(hex + " " + app);
  }
  if (!vc::RootRecord::write(*folder, kAppsRecord, kept)) return refused("root's record cannot be written");
  return {{"1"}, true};
}

// Root's record forgets the device; then every session holding it (this
// one first) lets it go before the call goes on.
Answer serveForget(const std::vector<std::string>& parts, const vc::UniqueFd& passed, uid_t owner,
                   MonitorSession& session) {
  unsigned int maj = 0, min = 0;
  char end = 0;
  const bool ok = !passed.valid() && parts.size() == 1 &&
                  std::sscanf(parts[0].c_str(), "%u:%u%c", &maj, &min, &end) == 2 && session.forget().empty();
  if (!ok) return {{"0"}, false};
  const dev_t rdev = ::makedev(maj, min);
  state().devices.letGo(rdev);
  const bool gone = vc::HostAttachments::remove(owner, rdev) && DeviceHolds::release(rdev, kLetGoTime);
  return {{gone ? "1" : "0"}, gone};
}

Answer serve(uint32_t kind, const std::vector<std::string>& parts, const vc::UniqueFd& passed, uid_t owner,
             const WorkerWatch& watch, MonitorSession& session) {
  if (kind == MonitorChannel::kDevice) return serveDevice(parts, passed, owner, watch, session);
  if (kind == MonitorChannel::kRecordPackage) return serveRecordPackage(passed, owner, watch, session);
  if (kind == MonitorChannel::kForget) return serveForget(parts, passed, owner, session);
  return serveRange(kind, parts, passed, watch, session);
}

// The worker's status once it ended; at the session's deadline root ends
// it (its own children are the user's business: they hold nothing of root's).
int reap(pid_t worker, const WorkerWatch& watch, const MonitorSession& session) {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(worker, &status, WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r != 0) return status;
    if (session.over()) break;
    // Without a pidfd the worker's end is looked for now and then.
    pollfd ended{watch.pidfd(), POLLIN, 0};
    ::poll(&ended, ended.fd >= 0 ? 1 : 0,
           ended.fd >= 0 ? static_cast<int>(std::min<int64_t>(session.left().count(), 60000)) : 100);
  }
  ::kill(worker, SIGKILL);
  while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Serves the worker's requests one at a time, those of `session` each in
// its turn, until the session ends: a request refused, its deadline passed,
// the worker ended or its end of the channel closed, or a detach told it to
// let a device go. Every send and receive waits on the channel at most until
// the deadline, and only while the worker is there. Root then keeps nothing
// of the session open (a detach waiting for the devices goes on) and waits
// for the worker, until the deadline at most.
[[noreturn]] void monitor(int channel, pid_t worker, uid_t owner, MonitorSession session) {
  const WorkerWatch watch(channel, worker, [] { return state().devices.notices(); });
  const MonitorChannel::Bound bound{session.deadline(),
                                    [&](short events, auto until) { return watch.await(events, until); }};
  uint32_t kind = 0;
  std::vector<std::string> parts;
  for (;;) {
    vc::UniqueFd passed;
    if (!watch.awaitRequest(session.deadline()) ||
        !MonitorChannel::receive(channel, MonitorChannel::requestLimits, kind, parts, &passed, kFrameTime, &bound) ||
        session.over()) {
      break;
    }
    const Answer answer = serve(kind, parts, passed, owner, watch, session);
    if (!MonitorChannel::send(channel, kind, answer.reply, -1, &bound) || !answer.served) break;
  }
  ::close(channel);
  state().devices.closeAll();
  const int status = reap(worker, watch, session);
  if (WIFSIGNALED(status)) ::_exit(128 + WTERMSIG(status));
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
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
  vc::FolderFd folder = vc::MachineFolder::openOwned(machine, askingUser(), why);
  if (!folder) return false;
  if (!cwd.empty() && cwd.front() != '/') {
    *why = "the working folder " + cwd + " is not an absolute path";
    return false;
  }
  const char* pkexecUid = std::getenv("PKEXEC_UID");
  const std::string keep = pkexecUid ? pkexecUid : "";
  const std::string test = vc::RootState::testSetting();
  ::clearenv();
  ::setenv("PATH", kRootPath, 1);
  ::setenv("MACSIM_ROOT", machine.c_str(), 1);
  if (!keep.empty()) ::setenv("PKEXEC_UID", keep.c_str(), 1);
  if (!test.empty()) ::setenv(vc::RootState::kTestVariable, test.c_str(), 1);
  state().taken = std::move(folder);
  state().cwd = cwd;
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
  setInvokedPath(args.front());
  return true;
}

bool raised() { return std::getenv("PKEXEC_UID") && ::geteuid() == 0 && askingUser() != 0; }

const std::string& invokedPath() { return state().invoked; }
void setInvokedPath(std::string path) { state().invoked = std::move(path); }

namespace {

// The working folder asked for, entered with the rights the call runs with.
bool enterWorkingFolder(std::string* why) {
  const std::string cwd = std::exchange(state().cwd, std::string());
  if (cwd.empty() || ::chdir(cwd.c_str()) == 0) return true;
  *why = "cannot enter " + cwd;
  return false;
}

bool enterAsRoot(const std::string& folder, bool mayBeMissing, std::string* why) {
  State& s = state();
  vc::FolderFd machine = std::move(s.taken);
  if (!machine) {
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real)) machine = vc::FolderFd::open(real);
    if (!machine && errno == ENOENT && mayBeMissing && askingUser() == 0) return true;  // root makes its own
    if (!machine && errno == ENOENT) {
      *why = "there is no machine at " + folder + " (make one with macsim init)";
      return false;
    }
  }
  struct stat st {};
  const uid_t asker = askingUser();
  // Root's own machine, asked for by root; a folder others may write (a
  // shared /tmp) is nobody's own. Every refusal reads the same.
  if (!machine || ::fstat(machine.get(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) ||
      (asker != 0 && st.st_uid != asker)) {
    *why = vc::MachineFolder::refusal(folder);
    return false;
  }
  if (st.st_uid == 0) return true;
  // The asking user (the folder's owner) as the user database knows them.
  std::optional<User> account = User::account(st.st_uid);
  if (!account) {
    *why = vc::MachineFolder::refusal(folder);
    return false;
  }
  const User& user = *account;
  vc::RootState::pause("owner");
  // Root's one step: the devices its own record names for this user, each
  // still the one recorded (a number is reused for another medium).
  s.devices = OpenedDevices::open(user.uid());
  if (auto records = vc::RootRecord::forOwner(user.uid())) s.apps = vc::RootRecord::lines(*records, kAppsRecord);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *why = "cannot make the monitor's channel";
    return false;
  }
  // Room for one range's frame, which the kernel holds within the system's limits.
  for (const int end : ends) {
    const int bytes = MonitorChannel::kBufferBytes;
    ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  const pid_t parent = ::getpid();
  const pid_t worker = ::fork();
  if (worker < 0) {
    *why = "cannot start the worker";
    return false;
  }
  if (worker > 0) {
    ::close(ends[1]);
    ::signal(SIGPIPE, SIG_IGN);
    monitor(ends[0], worker, user.uid(), MonitorSession::forCall(s.tool, s.args));
  }
  ::close(ends[0]);
  // No descriptor of a device, nor of root's holds and records, reaches the
  // user: root's monitor reads and writes the devices for the worker, and
  // nothing the worker leaves behind (a child, a descriptor queued in a
  // socket) keeps one once the call ended.
  s.devices.closeAll();
  // The credentials change clears the parent-death signal: set it after.
  if (!vc::UserRights::dropFully(user) || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
    std::fprintf(stderr, "macsim: cannot drop to the machine owner's rights\n");
    ::_exit(77);
  }
  // Root walked the path: the owner must reach the same folder by it, or a
  // folder of theirs that only root can enter would be told apart.
  if (!vc::MachineFolder::leadsTo(folder, machine)) {
    std::fprintf(stderr, "macsim: %s\n", vc::MachineFolder::refusal(folder).c_str());
    ::_exit(77);
  }
  s.user = user;
  s.channel = ends[1];
  return true;
}

}  // namespace

bool enter(const std::string& folder, bool mayBeMissing, std::string* why) {
  State& s = state();
  if (s.entered) return true;
  if (::geteuid() == 0 && !enterAsRoot(folder, mayBeMissing, why)) return false;
  s.entered = true;
  return enterWorkingFolder(why);
}

std::optional<User> actingFor() { return state().user; }

std::optional<HostDevice> hostDevice(const std::string& path) {
  const OpenedDevices::Device* opened = state().user ? openedDevice(path) : nullptr;
  if (!opened) return std::nullopt;
  return opened->device;
}

bool readDevice(const HostDevice& device, uint64_t offset, char* into, size_t n) {
  if (n > MonitorChannel::kIoBytes) return false;
  const auto reply = ask(MonitorChannel::kRead, {numberText(device.rdev), std::to_string(offset), std::to_string(n)});
  if (reply.size() != 2 || reply[0] != "1" || reply[1].size() != n) return false;
  std::memcpy(into, reply[1].data(), n);
  return true;
}

bool writeDevice(const HostDevice& device, uint64_t offset, const char* from, size_t n) {
  if (n > MonitorChannel::kIoBytes) return false;
  // The bytes go in a pipe, never in a frame: root moves them from it into
  // the device without holding them. Each request's bytes are in the pipe
  // before it is sent, so no write here waits for root.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  const vc::UniqueFd out(ends[0]), in(ends[1]);
  ::fcntl(in.get(), F_SETPIPE_SZ, static_cast<int>(MonitorChannel::kIoBytes));
  const int room = ::fcntl(in.get(), F_GETPIPE_SZ);
  for (size_t done = 0; done < n && room > 0;) {
    const size_t piece = std::min(n - done, static_cast<size_t>(room));
    if (::write(in.get(), from + done, piece) != static_cast<ssize_t>(piece)) return false;
    const auto reply = ask(MonitorChannel::kWrite, {numberText(device.rdev), std::to_string(offset + done), std::to_string(piece)},
                           out.get());
    if (reply.size() != 1 || reply[0] != "1") return false;
    done += piece;
  }
  return room > 0;
}

bool zeroDevice(const HostDevice& device, uint64_t offset, uint64_t length) {
  const auto reply = ask(MonitorChannel::kZero, {numberText(device.rdev), std::to_string(offset), std::to_string(length)});
  return reply.size() == 1 && reply[0] == "1";
}

vc::ProcessResult runOnDevice(const DeviceCommand& command, const std::string& path, int input) {
  vc::ProcessResult r;
  const OpenedDevices::Device* device = openedDevice(path);
  if (!device) {
    r.startError = path + " is not a host device an administrator attached to this machine";
    return r;
  }
  std::vector<std::string> parts = command.encode();
  parts.insert(parts.begin(), numberText(device->device.rdev));
  const std::vector<std::string> reply = ask(MonitorChannel::kDevice, parts, input);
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
  const auto reply = ask(MonitorChannel::kRecordPackage, {}, fd);
  if (why) *why = reply.size() == 2 ? reply[1] : reply.empty() ? "root's monitor did not answer" : "";
  return reply.size() == 1 && reply[0] == "1";
}

void setCall(const std::string& tool, const std::vector<std::string>& args) {
  state().tool = tool;
  state().args = args;
}

bool forgetDevice(dev_t rdev) {
  if (!state().user && ::geteuid() != 0) return true;  // root's record is no business of this process
  if (!state().user) return vc::HostAttachments::remove(::geteuid(), rdev) && DeviceHolds::release(rdev, kLetGoTime);
  const auto reply = ask(MonitorChannel::kForget, {numberText(rdev)});
  return reply.size() == 1 && reply[0] == "1";
}

}  // namespace macsim::RootSide
