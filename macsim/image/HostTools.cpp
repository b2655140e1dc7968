#include "image/HostTools.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace macsim::HostTools {
namespace {

// Exit status and first words of a child that could not become the tool.
constexpr int kCannotStart = 127;
constexpr char kCannotStartText[] = "macsim: cannot start ";

}  // namespace

vc::ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::string> stdinData, const std::vector<std::string>& extraEnv) {
  vc::ProcessSpec spec;
  // The running macsim binary, even when the file was replaced meanwhile.
  spec.program = "/proc/self/exe";
  spec.args = {kTiedExec, std::to_string(::getpid()), program};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.stdinData = std::move(stdinData);
  spec.extraEnv = {"LC_ALL=C.UTF-8", "MTOOLS_SKIP_CHECK=1"};
  spec.extraEnv.insert(spec.extraEnv.end(), extraEnv.begin(), extraEnv.end());
  spec.timeout = std::chrono::minutes(2);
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
  // argv: [0] self, [1] kTiedExec, [2] parent pid, [3] program, [4…] its arguments.
  if (argc < 4) return kCannotStart;
  pid_t parent = static_cast<pid_t>(std::atol(argv[2]));
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
    // The parent is already gone (or cannot be watched): start nothing.
    return kCannotStart;
  }
  ::execvp(argv[3], argv + 3);
  std::fprintf(stderr, "%s%s: %s\n", kCannotStartText, argv[3], std::strerror(errno));
  return kCannotStart;
}

}  // namespace macsim::HostTools
