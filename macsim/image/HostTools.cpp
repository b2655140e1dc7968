#include "image/HostTools.h"

namespace macsim::HostTools {

vc::ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::string> stdinData) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.stdinData = std::move(stdinData);
  spec.extraEnv = {"LC_ALL=C.UTF-8", "MTOOLS_SKIP_CHECK=1"};
  spec.timeout = std::chrono::minutes(2);
  return vc::ProcessRunner::shared().run(spec);
}

std::string failure(const std::string& program, const vc::ProcessResult& result) {
  std::string why = !result.started ? result.startError : result.err.empty() ? result.out : result.err;
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  return program + " failed" + (why.empty() ? std::string() : ": " + why);
}

}  // namespace macsim::HostTools
