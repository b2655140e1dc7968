/*
 * Decides whether a command needs root and, if so, rebuilds it before a ProcessRunner starts it.
 * When needsRoot() is false, run() passes the spec on unchanged. Otherwise elevated() builds the
 * new command line, whyAUserCanChange() judges the program named in it, and run() either starts it
 * or returns a refusal. The check must come after elevated(), because only then is a bare name
 * resolved to the path root would run.
 */
#include "Platform/PrivilegedLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Platform/DeviceNodes.h"
#include "Platform/Paths.h"
#include "Platform/SystemTools.h"

namespace vc {
namespace {

std::atomic<PrivilegedLauncher*> installed{nullptr};

// A bare name that is not found becomes, for example, /nonexistent/foo, which run() then refuses
// as not to be found.
std::string inRootPath(const std::string& program) {
  if (program.empty() || program.front() == '/') return program;
  return SystemTools::hostProgram(program).value_or("/nonexistent/" + program);  // never a folder the user chose
}

// Tool links are followed, so a link to macsim matches. macsimProgram is compared as given and
// must already be canonical. When canonical() fails it yields an empty path, which cannot equal
// the non-empty macsimProgram.
bool isMacsim(const std::string& program, const std::string& macsimProgram) {
  if (macsimProgram.empty() || program.empty() || program.front() != '/') return false;
  std::error_code ec;
  return std::filesystem::canonical(program, ec) == std::filesystem::path(macsimProgram);
}

}  // namespace

// Root runs only what only root could have put there: the file owned by root
// and writable by nobody else, every folder above it owned by root and either
// writable by nobody else or sticky. In a sticky folder (as /tmp) another user
// may add entries but cannot rename or remove one that root owns, so the
// root-owned entry below it stays root's.
std::string PrivilegedLauncher::whyAUserCanChange(const std::string& program) {
  std::error_code ec;
  // Links are resolved first because lstat() below would report a link's own mode, which on Linux
  // is writable by all.
  std::filesystem::path path = std::filesystem::canonical(program, ec);
  if (ec) return program + " cannot be found (" + ec.message() + ")";
  for (bool leaf = true;; path = path.parent_path(), leaf = false) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path.string() + " cannot be read (" + std::strerror(errno) + ")";
    if (st.st_uid != 0) return path.string() + " belongs to user " + std::to_string(st.st_uid) + ", not to root";
    // Group write counts whatever the group is, even root's: a root-owned folder of mode 0775 is
    // refused, one of mode 1777 passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
      if (leaf) return path.string() + " can be written by other users";
      if (!(st.st_mode & S_ISVTX)) return path.string() + " is a folder other users can change";
    }
    if (path == path.root_path()) return {};
  }
}

bool PrivilegedLauncher::onlyRootCanChange(const std::string& program) { return whyAUserCanChange(program).empty(); }

PrivilegedLauncher::PrivilegedLauncher(ProcessRunner& runner) : runner_(runner) {}

bool PrivilegedLauncher::needsRoot() const {
  return ::geteuid() == 0 || DeviceNodes::shared().hostDeviceAttached();
}

ProcessResult PrivilegedLauncher::run(const ProcessSpec& spec) {
  if (!needsRoot()) return runner_.run(spec);
  std::error_code ec;
  const std::string machine = std::filesystem::weakly_canonical(Paths::macsimRoot(), ec).string();
  const std::string macsim = SystemTools::macsimProgram();
  ProcessSpec root = elevated(spec, ::geteuid() == 0, machine, macsim);
  // Under pkexec the program to judge is its first argument, where elevated() put it; judging
  // pkexec would say nothing about the command.
  const std::string& program = root.program == kPkexec ? root.args.front() : root.program;
  if (const std::string why = whyAUserCanChange(program); !why.empty()) {
    ProcessResult refused;
    refused.startError = "refused to run " + program + " as root: " + why;
    refused.refusal = refused.startError;
    return refused;
  }
  return runner_.run(root);
}

ProcessSpec PrivilegedLauncher::elevated(const ProcessSpec& spec, bool alreadyRoot, const std::string& machineFolder,
                                         const std::string& macsimProgram) {
  ProcessSpec out = spec;
  out.extraEnv = {std::string("PATH=") + kRootPath};
  out.cleanEnvironment = true;
  out.workingDirectory.clear();
  std::vector<std::string> argv;
  // For a tool link T with argument x, not yet root, the result is: pkexec macsim --machine DIR
  // --cwd CWD T x. T stays as the caller gave it, since the resolved path would be macsim for each
  // tool.
  if (isMacsim(spec.program, macsimProgram)) {
    argv = {macsimProgram, "--machine", machineFolder};
    if (!spec.workingDirectory.empty()) argv.insert(argv.end(), {"--cwd", spec.workingDirectory});
    argv.push_back(spec.program);
  } else {
    argv = {inRootPath(spec.program)};
    // Through pkexec a plain program gets no working directory, so its arguments should not rely
    // on one.
    out.workingDirectory = alreadyRoot ? spec.workingDirectory : std::string();
  }
  argv.insert(argv.end(), spec.args.begin(), spec.args.end());
  if (!alreadyRoot) argv.insert(argv.begin(), kPkexec);
  out.program = argv.front();
  out.args.assign(argv.begin() + 1, argv.end());
  return out;
}

PrivilegedLauncher& PrivilegedLauncher::shared() {
  static PrivilegedLauncher real;
  PrivilegedLauncher* launcher = installed.load();
  return launcher ? *launcher : real;
}

void PrivilegedLauncher::setShared(PrivilegedLauncher* launcher) { installed.store(launcher); }

ProcessResult RecordingPrivilegedLauncher::run(const ProcessSpec& spec) {
  // Stored as the caller gave it, before any change elevated() would make.
  calls.push_back(spec);
  return reply;
}

}  // namespace vc
