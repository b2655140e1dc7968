#include "core/RootSide.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Platform/FolderFd.h"
#include "Platform/HostAttachments.h"
#include "Platform/RootRecord.h"
#include "Platform/RootState.h"
#include "Platform/UserRights.h"
#include "image/HostTools.h"
#include "machine/HostDevices.h"

namespace macsim::RootSide {
namespace {

constexpr char kAppsRecord[] = "installed-apps";
constexpr uint32_t kMaxFrame = 1u << 30;

enum Request : uint32_t { kTool = 1, kRecordApps = 2, kForget = 3 };

// The tools the monitor runs on a device, and the variables they may get.
const std::set<std::string> kDeviceTools = {"sfdisk", "blkid", "mcopy", "mmd", "mdir", "fatlabel", "exfatlabel", "ntfslabel"};
const std::set<std::string> kToolVariables = {"POSIXLY_CORRECT=1"};

struct OpenedDevice {
  dev_t rdev;
  int fd;
};

struct State {
  std::string invoked;
  bool entered = false;
  vc::FolderFd taken;  // the machine folder take() checked
  std::optional<User> user;
  std::vector<OpenedDevice> devices;
  std::vector<std::string> apps;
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

// --- frames: a kind, then strings, each with its length ---

bool writeAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool readAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool send(int fd, uint32_t kind, const std::vector<std::string>& parts) {
  uint64_t total = 0;
  for (const auto& p : parts) total += 8 + p.size();
  if (total > kMaxFrame) return false;
  std::string frame;
  frame.reserve(static_cast<size_t>(total) + 12);
  const uint32_t count = static_cast<uint32_t>(parts.size());
  frame.append(reinterpret_cast<const char*>(&kind), 4).append(reinterpret_cast<const char*>(&count), 4);
  for (const auto& p : parts) {
    const uint64_t size = p.size();
    frame.append(reinterpret_cast<const char*>(&size), 8).append(p);
  }
  return writeAll(fd, frame.data(), frame.size());
}

bool receive(int fd, uint32_t& kind, std::vector<std::string>& parts) {
  uint32_t count = 0;
  if (!readAll(fd, &kind, 4) || !readAll(fd, &count, 4) || count > 4096) return false;
  parts.clear();
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t size = 0;
    if (!readAll(fd, &size, 8) || (total += size) > kMaxFrame) return false;
    std::string p(static_cast<size_t>(size), '\0');
    if (!readAll(fd, p.data(), p.size())) return false;
    parts.push_back(std::move(p));
  }
  return true;
}

std::vector<std::string> ask(uint32_t kind, const std::vector<std::string>& parts) {
  std::vector<std::string> reply;
  uint32_t answered = 0;
  if (state().channel < 0 || !send(state().channel, kind, parts) || !receive(state().channel, answered, reply)) return {};
  return reply;
}

// --- the monitor ---

std::string withoutWindow(const std::string& arg) { return arg.substr(0, arg.find("@@")); }

const OpenedDevice* openedDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return nullptr;
  for (const OpenedDevice& d : state().devices) {
    if (d.rdev == st.st_rdev) return &d;
  }
  return nullptr;
}

// A tool request is run only when it names a known tool, one of the opened
// devices, and no other absolute path or way up.
std::string refusal(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  if (!kDeviceTools.count(program)) return program + " is not a tool root runs on a device";
  for (const std::string& e : env) {
    if (!kToolVariables.count(e)) return "a variable root does not pass on: " + e;
  }
  bool device = false;
  for (const std::string& arg : args) {
    const std::string path = withoutWindow(arg);
    if (arg.find("..") != std::string::npos) return "an argument leads out of root's folder: " + arg;
    if (path.empty() || path.front() != '/') continue;
    if (!openedDevice(path)) return path + " is not a host device an administrator attached to this machine";
    device = true;
  }
  return device ? std::string() : program + " names no attached device";
}

std::vector<std::string> serveTool(const std::vector<std::string>& parts, uid_t owner) {
  // program, has-stdin, stdin, variable count, variables…, arguments…
  auto failed = [](const std::string& why) { return std::vector<std::string>{"0", "127", "", "", why}; };
  if (parts.size() < 4) return failed("a malformed request");
  const size_t variables = static_cast<size_t>(std::strtoul(parts[3].c_str(), nullptr, 10));
  if (parts.size() < 4 + variables) return failed("a malformed request");
  const std::vector<std::string> env(parts.begin() + 4, parts.begin() + 4 + static_cast<std::ptrdiff_t>(variables));
  const std::vector<std::string> args(parts.begin() + 4 + static_cast<std::ptrdiff_t>(variables), parts.end());
  const std::string why = refusal(parts[0], args, env);
  if (!why.empty()) return failed(why);
  vc::FolderFd work = vc::RootState::running(owner);
  if (!work) return failed("root's own folder cannot be made");
  const std::optional<std::string> input = parts[1] == "1" ? std::optional<std::string>(parts[2]) : std::nullopt;
  vc::ProcessResult r = HostTools::runAsRoot(parts[0], args, input, env, vc::RootState::runningPath(owner));
  return {r.started ? "1" : "0", std::to_string(r.exitStatus), r.out, r.err, r.startError};
}

bool serveRecordApps(const std::vector<std::string>& lines, uid_t owner) {
  auto folder = vc::RootRecord::forOwner(owner);
  if (!folder) return false;
  std::vector<std::string> kept;
  std::set<std::string> named;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.find('\n') != std::string::npos) return false;
    named.insert(line.substr(space + 1));
  }
  for (const std::string& line : vc::RootRecord::lines(*folder, kAppsRecord)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && !named.count(line.substr(space + 1))) kept.push_back(line);
  }
  kept.insert(kept.end(), lines.begin(), lines.end());
  return vc::RootRecord::write(*folder, kAppsRecord, kept);
}

[[noreturn]] void monitor(int channel, pid_t worker, uid_t owner) {
  uint32_t kind = 0;
  std::vector<std::string> parts;
  while (receive(channel, kind, parts)) {
    std::vector<std::string> reply;
    if (kind == kTool) {
      reply = serveTool(parts, owner);
    } else if (kind == kRecordApps) {
      reply = {serveRecordApps(parts, owner) ? "1" : "0"};
    } else if (kind == kForget && parts.size() == 1) {
      unsigned int maj = 0, min = 0;
      const bool ok = std::sscanf(parts[0].c_str(), "%u:%u", &maj, &min) == 2 &&
                      vc::HostAttachments::remove(owner, ::makedev(maj, min));
      reply = {ok ? "1" : "0"};
    } else {
      break;
    }
    if (!send(channel, kind, reply)) break;
  }
  ::close(channel);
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
  vc::FolderFd folder = vc::FolderFd::open(machine);
  struct stat st {};
  if (machine.empty() || machine.front() != '/' || !folder || ::fstat(folder.get(), &st) != 0) {
    *why = "cannot open the machine folder " + machine + " (it must be an absolute path without links)";
    return false;
  }
  if (st.st_uid != askingUser() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    *why = "the machine folder " + machine + " is not the caller's own";
    return false;
  }
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
    *why = "cannot enter " + cwd;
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
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
  setInvokedPath(args.front());
  return true;
}

bool raised() { return std::getenv("PKEXEC_UID") && ::geteuid() == 0 && askingUser() != 0; }

const std::string& invokedPath() { return state().invoked; }
void setInvokedPath(std::string path) { state().invoked = std::move(path); }

bool enter(const std::string& folder, bool mayBeMissing, std::string* why) {
  State& s = state();
  if (s.entered || ::geteuid() != 0) return true;
  s.entered = true;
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
  if (!machine || ::fstat(machine.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = "cannot open the machine folder " + folder;
    return false;
  }
  const uid_t asker = askingUser();
  const bool shared = st.st_mode & (S_IWGRP | S_IWOTH);
  // Root's own machine, asked for by root; a folder others may write (a
  // shared /tmp) is nobody's own.
  if (st.st_uid == 0 && asker == 0 && !shared) return true;
  if (st.st_uid == 0 && asker != 0) {
    *why = "the machine folder " + folder + " is root's, not the caller's";
    return false;
  }
  if ((asker != 0 && st.st_uid != asker) || shared) {
    *why = "the machine folder " + folder + " is not the caller's own";
    return false;
  }
  const User user{st.st_uid, st.st_gid};
  vc::RootState::pause("owner");
  // Root's one step: the devices its own record names for this user.
  for (const vc::HostAttachments::Device& d : vc::HostAttachments::recordedFor(user.uid)) {
    std::string busy;
    const int fd = ::open(d.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat opened {};
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISBLK(opened.st_mode) && opened.st_rdev == d.rdev &&
        HostDevices::unused(d.path, &busy)) {
      s.devices.push_back({d.rdev, fd});
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  if (auto records = vc::RootRecord::forOwner(user.uid)) s.apps = vc::RootRecord::lines(*records, kAppsRecord);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *why = "cannot make the monitor's channel";
    return false;
  }
  const pid_t parent = ::getpid();
  const pid_t worker = ::fork();
  if (worker < 0) {
    *why = "cannot start the worker";
    return false;
  }
  if (worker > 0) {
    ::close(ends[1]);
    for (const OpenedDevice& d : s.devices) ::close(d.fd);
    ::signal(SIGPIPE, SIG_IGN);
    monitor(ends[0], worker, user.uid);
  }
  ::close(ends[0]);
  // The credentials change clears the parent-death signal: set it after.
  if (!vc::UserRights::dropFully({user.uid, user.gid}) || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
    std::fprintf(stderr, "macsim: cannot drop to the machine owner's rights\n");
    ::_exit(77);
  }
  s.user = user;
  s.channel = ends[1];
  return true;
}

std::optional<User> actingFor() { return state().user; }

int openBacking(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd >= 0 || !state().user || (errno != EACCES && errno != EPERM)) return fd;
  const OpenedDevice* device = openedDevice(path);
  if (!device) {
    errno = EACCES;
    return -1;
  }
  return ::fcntl(device->fd, F_DUPFD_CLOEXEC, 0);
}

bool namesBlockDevice(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const std::string path = withoutWindow(arg);
    struct stat st {};
    if (!path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return true;
  }
  return false;
}

vc::ProcessResult runOnDevice(const std::string& program, const std::vector<std::string>& args,
                              const std::optional<std::string>& stdinData, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> parts = {program, stdinData ? "1" : "0", stdinData.value_or(""), std::to_string(extraEnv.size())};
  parts.insert(parts.end(), extraEnv.begin(), extraEnv.end());
  parts.insert(parts.end(), args.begin(), args.end());
  const std::vector<std::string> reply = ask(kTool, parts);
  vc::ProcessResult r;
  if (reply.size() != 5) {
    r.startError = "cannot start " + program + ": root's monitor did not answer";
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

bool recordApps(const std::vector<std::string>& lines) {
  const auto reply = ask(kRecordApps, lines);
  return reply.size() == 1 && reply[0] == "1";
}

bool forgetDevice(dev_t rdev) {
  if (!state().user) return vc::HostAttachments::remove(::geteuid(), rdev);
  const auto reply = ask(kForget, {std::to_string(::major(rdev)) + ":" + std::to_string(::minor(rdev))});
  return reply.size() == 1 && reply[0] == "1";
}

}  // namespace macsim::RootSide
