#include "image/HostTools.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "Platform/DecimalText.h"

namespace macsim::HostTools {
namespace {

// Exit status and first words of a child that could not become the tool.
constexpr int kCannotStart = 127;
constexpr char kCannotStartText[] = "macsim: cannot start ";

// The parent runs this same program with root's rights too: a macsim that
// started this for one of its tools. A tied start with root's rights for
// anyone else would run any program as root.
bool madeByParent(pid_t parent) {
  if (::geteuid() != 0) return true;  // nothing beyond the caller's own rights
  const std::string proc = "/proc/" + std::to_string(parent);
  struct stat self {}, theirs {};
  if (::stat("/proc/self/exe", &self) != 0 || ::stat((proc + "/exe").c_str(), &theirs) != 0 ||
      self.st_dev != theirs.st_dev || self.st_ino != theirs.st_ino) {
    return false;
  }
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    unsigned long real = 0, effective = 1;
    if (std::sscanf(line.c_str(), "Uid: %lu %lu", &real, &effective) == 2) return effective == 0;
  }
  return false;
}

// This process's RLIMIT_CPU, `seconds` in decimal; false when it is not set.
bool limitProcessor(const char* seconds) {
  uint64_t value = 0;
  if (!vc::decimalValue(seconds, value)) return false;
  const rlimit cpu{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  return ::setrlimit(RLIMIT_CPU, &cpu) == 0;
}

}  // namespace

std::string systemProgram(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  static std::mutex m;
  static std::map<std::string, std::string> found;
  std::lock_guard lock(m);
  auto it = found.find(name);
  if (it != found.end()) return it->second;
  std::string path = "/nonexistent/" + name;
  const char* seam = std::getenv("MACSIM_HOST_TOOLS_DIR");
  const std::string first = seam && *seam == '/' ? std::string(seam) + "/" : std::string();
  for (const std::string& folder : {first, std::string("/usr/sbin/"), std::string("/usr/bin/"), std::string("/sbin/"),
                                    std::string("/bin/")}) {
    if (!folder.empty() && ::access((folder + name).c_str(), X_OK) == 0) {
      path = folder + name;
      break;
    }
  }
  return found[name] = path;
}

vc::ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::string> stdinData, const std::vector<std::string>& extraEnv) {
  ToolStart how;
  how.stdinData = std::move(stdinData);
  how.extraEnv = extraEnv;
  return start(program, args, how);
}

vc::ProcessResult runCommand(const DeviceCommand& command, const std::string& path, int input) {
  // A worker has the owner's ids: a device only root may open is root's monitor's to reach.
  struct stat st {};
  if (RootSide::actingFor() && ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
    return RootSide::runOnDevice(command, path, input);
  }
  const DeviceCommand::Call call = command.call(path);
  ToolStart how;
  how.stdinData = call.input;
  how.stdinDescriptor = input;
  return start(call.program, call.args, how);
}

vc::ProcessResult start(const std::string& program, const std::vector<std::string>& args, const ToolStart& how) {
  vc::ProcessSpec spec;
  spec.workingDirectory = how.workingDirectory;
  // The running macsim binary, even when the file was replaced meanwhile.
  spec.program = "/proc/self/exe";
  spec.args = {kTiedExec, std::to_string(::getpid())};
  if (how.cpuLimit) spec.args.insert(spec.args.end(), {kCpuLimit, std::to_string(std::max<int64_t>(0, how.cpuLimit->count()))});
  spec.args.push_back(systemProgram(program));
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.stdinData = how.stdinData;
  spec.stdinDescriptor = how.stdinDescriptor;
  spec.passedDescriptor = how.device;
  spec.cleanEnvironment = how.cleanEnvironment;
  spec.extraEnv = {"LC_ALL=C.UTF-8", "MTOOLS_SKIP_CHECK=1", std::string("PATH=") + RootSide::kRootPath};
  spec.extraEnv.insert(spec.extraEnv.end(), how.extraEnv.begin(), how.extraEnv.end());
  spec.timeout = how.limit;
  spec.cpuLimit = how.cpuLimit;
  spec.stop = how.stop;
  vc::ProcessResult result = vc::ProcessRunner::shared().run(spec);
  if (result.started && result.exitStatus == kCannotStart && result.err.rfind(kCannotStartText, 0) == 0) {
    result.started = false;
    result.startError = result.err.substr(std::strlen("macsim: "));
    while (!result.startError.empty() && result.startError.back() == '\n') result.startError.pop_back();
  }
  return result;
}

std::string failure(const std::string& program, const vc::ProcessResult& result) {
  std::string why = !result.started ? result.startError : result.err.empty() ? result.out : result.err;
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  return program + " failed" + (why.empty() ? std::string() : ": " + why);
}

int execTiedToParent(int argc, char** argv) {
  // argv: [0] self, [1] kTiedExec, [2] parent pid, [3] program, [4…] its
  // arguments; or the limit's two words before the program.
  int program = 3;
  if (argc > 5 && std::strcmp(argv[3], kCpuLimit) == 0) {
    if (!limitProcessor(argv[4])) return kCannotStart;
    program = 5;
  }
  if (argc <= program) return kCannotStart;
  pid_t parent = static_cast<pid_t>(std::atol(argv[2]));
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
    // The parent is already gone (or cannot be watched): start nothing.
    return kCannotStart;
  }
  if (!madeByParent(parent)) {
    std::fprintf(stderr, "%s%s: the parent is no macsim of root's\n", kCannotStartText, argv[program]);
    return kCannotStart;
  }
  ::execv(argv[program], argv + program);
  std::fprintf(stderr, "%s%s: %s\n", kCannotStartText, argv[program], std::strerror(errno));
  return kCannotStart;
}

}  // namespace macsim::HostTools
