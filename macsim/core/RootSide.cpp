#include "core/RootSide.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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
#include "core/DeviceRange.h"
#include "core/MonitorChannel.h"
#include "core/MonitorSession.h"
#include "core/WorkerWatch.h"
#include "image/FatVolume.h"
#include "image/HostTools.h"
#include "machine/HostDevices.h"
#include "tools/CheckedPackage.h"
#include "tools/Pinned.h"

namespace macsim::RootSide {
namespace {

constexpr char kAppsRecord[] = "installed-apps";
// The device a tool gets: root's own descriptor, passed to it.
constexpr char kDeviceInTool[] = "/dev/fd/3";
static_assert(vc::ProcessSpec::kPassedDescriptor == 3);

struct OpenedDevice {
  HostDevice device;
  int fd;  // root's; -1 in the worker
};

struct State {
  std::string invoked;
  std::string cwd;  // --cwd: entered after the drop
  bool entered = false;
  vc::FolderFd taken;  // the machine folder take() checked
  std::optional<User> user;
  std::vector<OpenedDevice> devices;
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

std::string numberText(dev_t rdev) { return std::to_string(::major(rdev)) + ":" + std::to_string(::minor(rdev)); }

const OpenedDevice* openedByNumber(const std::string& text) {
  for (const OpenedDevice& d : state().devices) {
    if (numberText(d.device.rdev) == text) return &d;
  }
  return nullptr;
}

// In a worker: the opened device `path` leads to now. Whichever it is, it is
// one root opened for this user.
const OpenedDevice* openedDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return nullptr;
  return openedByNumber(numberText(st.st_rdev));
}

uint64_t deviceSize(int fd) {
  uint64_t bytes = 0;
  return ::ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
}

uint32_t sectorSize(int fd) {
  int bytes = 0;
  return ::ioctl(fd, BLKSSZGET, &bytes) == 0 && bytes >= 512 ? static_cast<uint32_t>(bytes) : 512;
}

// --- the monitor ---

// A frame's bytes, once its first came, arrive together (the worker writes
// a frame at once).
constexpr auto kFrameTime = std::chrono::seconds(30);

// A package's reading: a little, and the time to read it at a slow disk's
// pace (its bytes are read twice: its digest, then its applications').
std::chrono::steady_clock::duration recordTime(uint64_t size) {
  return std::chrono::seconds(5) + std::chrono::milliseconds(size / ((16u << 20) / 1000));
}

// A file the tool may read as its input: a sealed copy (Pinned::PinnedFile)
// no larger than the device it is copied onto and mostly stored bytes.
// Root runs the tool with its own rights, so the file must give the bytes
// the worker put in it: a procfs or sysfs file would answer root's rights,
// not the user's. The tool reads it through root's own open of it, from its
// start: the worker's descriptor shares its offset with the worker, who
// could move it back while the tool reads, and have root write more than it
// counted. Nothing when it is not such a copy.
vc::UniqueFd ownOpenOf(int fd, uint64_t maxBytes) {
  struct stat given {}, opened {};
  if (!Pinned::sealedSize(fd) || ::fstat(fd, &given) != 0) return {};
  vc::UniqueFd own(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
  if (!own || ::fstat(own.get(), &opened) != 0 || opened.st_dev != given.st_dev || opened.st_ino != given.st_ino ||
      !Pinned::sealedWithin(own.get(), maxBytes)) {
    return {};
  }
  return own;
}

// The folder and copy commands run mmd or mcopy on a FAT volume the worker
// may have written: root looks at it first (FatVolume).
std::string volumeRefusal(const DeviceCommand& command, const OpenedDevice& device) {
  std::string why;
  const uint64_t offset = command.volumeOffset();
  auto volume = FatVolume::open(device.fd, offset, device.device.size - std::min(offset, device.device.size), &why);
  return volume ? volume->pathRefusal(command.targets()) : why;
}

// The staging image of a copy-files: its files, counted before any is copied.
std::optional<FatVolume::Files> stagedFiles(int image, uint64_t bytes, std::string* why) {
  auto volume = FatVolume::open(image, 0, bytes, why);
  return volume ? volume->topFiles(why) : std::nullopt;
}

// What the monitor answers a request, and whether it served it: a refused
// request ends the session.
struct Answer {
  std::vector<std::string> reply;
  bool served = false;
};

// What is left of the session's time, for one step of it.
std::chrono::milliseconds sessionLeft(const MonitorSession& session) {
  return std::max(std::chrono::milliseconds(1),
                  std::chrono::ceil<std::chrono::milliseconds>(session.deadline() - MonitorSession::Clock::now()));
}

// mtools' configuration of a copy-files, in root's folder `work`: written
// once, its fixed text.
bool stagingConfigIn(const vc::FolderFd& work) {
  const std::string text = DeviceCommand::kStagingDrive;
  const vc::UniqueFd file(work.openFile(DeviceCommand::kStagingConfig, O_RDONLY));
  std::string found(text.size() + 1, '\0');
  if (file && ::pread(file.get(), found.data(), found.size(), 0) == static_cast<ssize_t>(text.size()) &&
      found.compare(0, text.size(), text) == 0) {
    return true;
  }
  return work.replaceFile(DeviceCommand::kStagingConfig, text);
}

// What a request's tool needs of root before it runs: the command, root's
// own open of its input, and the entries it makes. A refusal otherwise.
struct Checked {
  std::optional<DeviceCommand> command;
  vc::UniqueFd input;
  uint64_t inputBytes = 0, entries = 0;
  std::string refusal;
};

Checked refusedWith(const std::string& why) {
  Checked c;
  c.refusal = why;
  return c;
}

Checked checkCommand(const std::vector<std::string>& parts, const vc::UniqueFd& input, const OpenedDevice& device) {
  Checked c;
  c.command = DeviceCommand::decode(std::vector<std::string>(parts.begin() + 1, parts.end()));
  if (!c.command) return refusedWith("a request that is not one of root's commands");
  const std::string verb = c.command->verbName() + ": ";
  if (std::string why = c.command->refusal(device.device.size); !why.empty()) return refusedWith(verb + why);
  if (c.command->takesInput() != input.valid() || (input.valid() && !Pinned::sealedSize(input.get()))) {
    return refusedWith(verb + "only a file copy takes an input, a sealed copy of the file");
  }
  c.entries = c.command->targets().size();
  if (input.valid()) {
    c.input = ownOpenOf(input.get(), device.device.size);
    if (!c.input) return refusedWith(verb + "the copy is larger than the device, or mostly holes");
    c.inputBytes = Pinned::sealedSize(c.input.get()).value_or(device.device.size);
  }
  std::string why;
  if (c.command->verb() == DeviceCommand::Verb::CopyFiles) {
    const auto staged = stagedFiles(c.input.get(), c.inputBytes, &why);
    if (!staged) return refusedWith(verb + why);
    c.entries = staged->count;
  }
  if (!c.command->targets().empty() && !(why = volumeRefusal(*c.command, device)).empty()) return refusedWith(verb + why);
  return c;
}

// "major:minor", then a DeviceCommand's parts; `input`: the descriptor that
// came with the request (a file copy's bytes, or a staging image), if any.
// The tool's run ends at its time limit or the session's deadline, or as
// soon as the worker is gone, and is held to what is left of the session's
// processor time.
Answer serveDevice(const std::vector<std::string>& parts, const vc::UniqueFd& input, uid_t owner,
                   const WorkerWatch& watch, MonitorSession& session) {
  auto failed = [](const std::string& why) { return Answer{{"0", "127", "", "", why}}; };
  const OpenedDevice* device = parts.empty() ? nullptr : openedByNumber(parts[0]);
  if (!device) return failed("not a host device an administrator attached to this machine");
  Checked checked = checkCommand(parts, input, *device);
  if (!checked.refusal.empty()) return failed(checked.refusal);
  const DeviceCommand& command = *checked.command;
  if (std::string why = session.device(command, checked.inputBytes, device->device.size, checked.entries); !why.empty()) {
    return failed(why);
  }
  vc::FolderFd work = vc::RootState::running(owner);
  if (!work) return failed("root's own folder cannot be made");
  const DeviceCommand::Call call = command.call(kDeviceInTool);
  if (!call.env.empty() && !stagingConfigIn(work)) return failed("root's own folder cannot be written");
  vc::RootState::pause(("device-" + command.verbName()).c_str());
  if (session.over()) return failed(command.verbName() + ": the call's time with root is over");
  const StopWhenGone whenGone(watch);
  HostTools::ToolStart how;
  how.stdinData = call.input;
  how.stdinDescriptor = checked.input.get();
  how.device = device->fd;
  how.cleanEnvironment = true;
  how.extraEnv = call.env;
  how.workingDirectory = vc::RootState::runningPath(owner);
  how.stop = whenGone.signal();
  how.limit = std::min<std::chrono::milliseconds>(how.limit, sessionLeft(session));
  how.cpuLimit = std::chrono::floor<std::chrono::seconds>(session.toolCpuLeft());
  vc::ProcessResult r = HostTools::start(call.program, call.args, how);
  return {{r.started ? "1" : "0", std::to_string(r.exitStatus), r.out, r.err, r.startError}, true};
}

// "major:minor", then the range's parts (DeviceRange).
Answer serveRange(uint32_t kind, const std::vector<std::string>& parts, const vc::UniqueFd& passed,
                  const WorkerWatch& watch, MonitorSession& session) {
  const OpenedDevice* device = parts.empty() || passed.valid() ? nullptr : openedByNumber(parts[0]);
  if (!device) return {{"0", "not a host device an administrator attached to this machine"}, false};
  DeviceRange::Served served = DeviceRange::serve(kind, std::vector<std::string>(parts.begin() + 1, parts.end()),
                                                  device->fd, device->device.size, session, watch);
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

Answer serveForget(const std::vector<std::string>& parts, const vc::UniqueFd& passed, uid_t owner,
                   MonitorSession& session) {
  unsigned int maj = 0, min = 0;
  char end = 0;
  const bool ok = !passed.valid() && parts.size() == 1 &&
                  std::sscanf(parts[0].c_str(), "%u:%u%c", &maj, &min, &end) == 2 && session.forget().empty() &&
                  vc::HostAttachments::remove(owner, ::makedev(maj, min));
  return {{ok ? "1" : "0"}, ok};
}

Answer serve(uint32_t kind, const std::vector<std::string>& parts, const vc::UniqueFd& passed, uid_t owner,
             const WorkerWatch& watch, MonitorSession& session) {
  if (kind == MonitorChannel::kDevice) return serveDevice(parts, passed, owner, watch, session);
  if (kind == MonitorChannel::kRecordPackage) return serveRecordPackage(passed, owner, watch, session);
  if (kind == MonitorChannel::kForget) return serveForget(parts, passed, owner, session);
  return serveRange(kind, parts, passed, watch, session);
}

// Serves the worker's requests one at a time, those of `session` each in
// its turn, until the session ends: a request refused, its deadline passed,
// the worker ended or its end of the channel closed. Root then keeps
// nothing of the session open and waits for the worker.
[[noreturn]] void monitor(int channel, pid_t worker, uid_t owner, MonitorSession session) {
  {
    const WorkerWatch watch(channel, worker);
    uint32_t kind = 0;
    std::vector<std::string> parts;
    for (;;) {
      vc::UniqueFd passed;
      if (!watch.awaitRequest(session.deadline()) ||
          !MonitorChannel::receive(channel, MonitorChannel::requestLimits, kind, parts, &passed,
                                   std::min<std::chrono::milliseconds>(kFrameTime, sessionLeft(session))) ||
          session.over()) {
        break;
      }
      const Answer answer = serve(kind, parts, passed, owner, watch, session);
      if (!MonitorChannel::send(channel, kind, answer.reply) || !answer.served) break;
    }
  }
  ::close(channel);
  for (OpenedDevice& d : state().devices) ::close(std::exchange(d.fd, -1));
  int status = 0;
  while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
  }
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
  for (const vc::HostAttachments::Device& d : vc::HostAttachments::recordedFor(user.uid())) {
    std::string busy;
    const int fd = vc::HostAttachments::open(d, O_RDWR);
    if (fd >= 0 && HostDevices::unused(d.path, &busy)) {
      s.devices.push_back({{d.rdev, deviceSize(fd), sectorSize(fd)}, fd});
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  if (auto records = vc::RootRecord::forOwner(user.uid())) s.apps = vc::RootRecord::lines(*records, kAppsRecord);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *why = "cannot make the monitor's channel";
    return false;
  }
  // A device range's frame passes in one piece.
  for (const int end : ends) {
    const int bytes = 4 << 20;
    ::setsockopt(end, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes);
    ::setsockopt(end, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes);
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
  // No descriptor of a device reaches the user: root's monitor reads and
  // writes the devices for the worker, and nothing the worker leaves
  // behind (a child, a descriptor queued in a socket) keeps one once the
  // call ended.
  for (OpenedDevice& d : s.devices) ::close(std::exchange(d.fd, -1));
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
  const OpenedDevice* opened = state().user ? openedDevice(path) : nullptr;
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
  const auto reply = ask(MonitorChannel::kWrite, {numberText(device.rdev), std::to_string(offset), std::string(from, n)});
  return reply.size() == 1 && reply[0] == "1";
}

bool zeroDevice(const HostDevice& device, uint64_t offset, uint64_t length) {
  const auto reply = ask(MonitorChannel::kZero, {numberText(device.rdev), std::to_string(offset), std::to_string(length)});
  return reply.size() == 1 && reply[0] == "1";
}

vc::ProcessResult runOnDevice(const DeviceCommand& command, const std::string& path, int input) {
  vc::ProcessResult r;
  const OpenedDevice* device = openedDevice(path);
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
  if (!state().user) return vc::HostAttachments::remove(::geteuid(), rdev);
  const auto reply = ask(MonitorChannel::kForget, {numberText(rdev)});
  return reply.size() == 1 && reply[0] == "1";
}

}  // namespace macsim::RootSide
