#include "Platform/PrivilegedLauncher.h"

#include <unistd.h>

#include <atomic>

namespace vc {
namespace {

std::atomic<PrivilegedLauncher*> installed{nullptr};

// pkexec starts the program in a clean environment and in root's home
// folder; env(1) puts back what the caller asked for.
std::vector<std::string> envPrefix(const ProcessSpec& spec) {
  if (spec.extraEnv.empty() && spec.workingDirectory.empty()) return {};
  std::vector<std::string> prefix{"/usr/bin/env"};
  if (!spec.workingDirectory.empty()) prefix.insert(prefix.end(), {"-C", spec.workingDirectory});
  prefix.push_back("--");
  for (const auto& entry : spec.extraEnv) {
    if (entry.find('=') != std::string::npos) prefix.push_back(entry);
  }
  return prefix;
}

}  // namespace

PrivilegedLauncher::PrivilegedLauncher(ProcessRunner& runner) : runner_(runner) {}

ProcessResult PrivilegedLauncher::run(const ProcessSpec& spec) {
  return runner_.run(elevated(spec, ::geteuid() == 0));
}

ProcessSpec PrivilegedLauncher::elevated(const ProcessSpec& spec, bool alreadyRoot) {
  if (alreadyRoot) return spec;
  ProcessSpec out = spec;
  out.program = "pkexec";
  out.args = envPrefix(spec);
  out.args.push_back(spec.program);
  out.args.insert(out.args.end(), spec.args.begin(), spec.args.end());
  out.extraEnv.clear();
  out.workingDirectory.clear();
  return out;
}

PrivilegedLauncher& PrivilegedLauncher::shared() {
  static PrivilegedLauncher real;
  PrivilegedLauncher* launcher = installed.load();
  return launcher ? *launcher : real;
}

void PrivilegedLauncher::setShared(PrivilegedLauncher* launcher) { installed.store(launcher); }

ProcessResult RecordingPrivilegedLauncher::run(const ProcessSpec& spec) {
  calls.push_back(spec);
  return reply;
}

}  // namespace vc
