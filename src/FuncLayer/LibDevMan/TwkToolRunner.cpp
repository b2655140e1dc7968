#include "FuncLayer/LibDevMan/TwkToolRunner.h"

#include "FuncLayer/Public/TwkShellRun.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace {

using Stop = std::shared_ptr<const vc::StopSignal>;

// The real tools; with a stop signal, every child is refused or ended once
// the stop is requested.
class ShellToolRunner final : public TwkToolRunner {
 public:
  explicit ShellToolRunner(Stop stop = nullptr) : stop_(std::move(stop)) {}

  std::optional<vc::PlistValue> DoCommand(const std::string& commandLine) override {
    return TwkShellRun::DoCommand(commandLine, TwkShellRun::kTimeLimit, stop_);
  }
  std::optional<vc::PlistValue> DoCommandInThread(const std::string& commandLine) override {
    return TwkShellRun::DoCommandInThread(commandLine, stop_);
  }
  bool ExecuteCommand(const std::string& commandLine) override {
    return TwkShellRun::ExecuteCommand(commandLine, TwkShellRun::kTimeLimit, stop_);
  }

  Output Run(const std::string& program, const std::vector<std::string>& arguments) override {
    vc::ProcessSpec spec;
    spec.program = program;
    spec.args = arguments;
    spec.extraEnv = vc::SystemTools::shellEnvironment();
    spec.stderrMode = vc::ProcessSpec::Stream::Discard;
    spec.timeout = TwkShellRun::kTimeLimit;
    spec.stop = stop_;
    vc::ProcessResult result = vc::ProcessRunner::shared().run(spec);
    if (!result.started || result.endedByRunner() || result.termSignal != 0) return Output{};
    return Output{result.exitStatus, std::move(result.out)};
  }

  int32_t RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input) override {
    return TwkShellRun::executeCommandWithInput(program, arguments, input, TwkShellRun::kTimeLimit, stop_);
  }

 private:
  const Stop stop_;
};

// Any other runner: the stop is checked before each call.
class StopCheckingRunner final : public TwkToolRunner {
 public:
  StopCheckingRunner(std::shared_ptr<TwkToolRunner> inner, Stop stop) : inner_(std::move(inner)), stop_(std::move(stop)) {}

  std::optional<vc::PlistValue> DoCommand(const std::string& commandLine) override {
    if (stopped()) return std::nullopt;
    return inner_->DoCommand(commandLine);
  }
  std::optional<vc::PlistValue> DoCommandInThread(const std::string& commandLine) override {
    if (stopped()) return std::nullopt;
    return inner_->DoCommandInThread(commandLine);
  }
  bool ExecuteCommand(const std::string& commandLine) override { return !stopped() && inner_->ExecuteCommand(commandLine); }
  Output Run(const std::string& program, const std::vector<std::string>& arguments) override {
    if (stopped()) return Output{};
    return inner_->Run(program, arguments);
  }
  int32_t RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input) override {
    if (stopped()) return -1;
    return inner_->RunWithInput(program, arguments, input);
  }

 private:
  bool stopped() const { return stop_ && stop_->requested(); }

  const std::shared_ptr<TwkToolRunner> inner_;
  const Stop stop_;
};

}  // namespace

std::shared_ptr<TwkToolRunner> TwkToolRunner::shared() {
  static const std::shared_ptr<TwkToolRunner> runner = std::make_shared<ShellToolRunner>();
  return runner;
}

std::shared_ptr<TwkToolRunner> TwkToolRunner::withStop(std::shared_ptr<TwkToolRunner> runner, Stop stop) {
  if (!runner) runner = shared();
  if (dynamic_cast<ShellToolRunner*>(runner.get())) return std::make_shared<ShellToolRunner>(std::move(stop));
  return std::make_shared<StopCheckingRunner>(std::move(runner), std::move(stop));
}
