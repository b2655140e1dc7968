#include "FuncLayer/LibDevMan/TwkToolRunner.h"

#include "FuncLayer/Public/TwkShellRun.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace {

class ShellToolRunner final : public TwkToolRunner {
 public:
  std::optional<vc::PlistValue> DoCommand(const std::string& commandLine) override {
    return TwkShellRun::DoCommand(commandLine);
  }
  std::optional<vc::PlistValue> DoCommandInThread(const std::string& commandLine) override {
    return TwkShellRun::DoCommandInThread(commandLine);
  }
  bool ExecuteCommand(const std::string& commandLine) override { return TwkShellRun::ExecuteCommand(commandLine); }

  Output Run(const std::string& program, const std::vector<std::string>& arguments) override {
    vc::ProcessSpec spec;
    spec.program = program;
    spec.args = arguments;
    spec.extraEnv = vc::SystemTools::shellEnvironment();
    spec.stderrMode = vc::ProcessSpec::Stream::Discard;
    spec.timeout = TwkShellRun::kTimeLimit;
    vc::ProcessResult result = vc::ProcessRunner::shared().run(spec);
    const bool ended = result.started && !result.timedOut && result.termSignal == 0;
    return Output{ended ? result.exitStatus : -1, std::move(result.out)};
  }

  int32_t RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input) override {
    return TwkShellRun::executeCommandWithInput(program, arguments, input);
  }
};

}  // namespace

std::shared_ptr<TwkToolRunner> TwkToolRunner::shared() {
  static const std::shared_ptr<TwkToolRunner> runner = std::make_shared<ShellToolRunner>();
  return runner;
}
