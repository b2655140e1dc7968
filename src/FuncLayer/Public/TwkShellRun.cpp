#include "FuncLayer/Public/TwkShellRun.h"

#include <stdlib.h>
#include <unistd.h>

#include "FuncLayer/Public/PlainCommandLine.h"
#include "FuncLayer/Public/TwkShellQuote.h"
#include "FuncLayer/Public/Utf8Text.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "Platform/SystemTools.h"

namespace {

using Stream = vc::ProcessSpec::Stream;

vc::ProcessSpec shellSpec(const std::string& commandLine, std::chrono::milliseconds limit) {
  vc::ProcessSpec spec;
  // The macOS paths of the tools ("/usr/sbin/diskutil") name this machine's tools.
  const std::string line = vc::SystemTools::rewriteMacPaths(commandLine);
  if (auto words = PlainCommandLine::words(line)) {
    // The shell would only split the words and run the program: skip it.
    spec.program = words->front();
    spec.args.assign(words->begin() + 1, words->end());
  } else {
    spec.program = "/bin/sh";
    spec.args = {"-c", line};
  }
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.stdoutMode = Stream::Capture;
  spec.stderrMode = Stream::Inherit;
  spec.timeout = limit;
  return spec;
}

vc::ProcessSpec directSpec(const std::string& program, const std::vector<std::string>& arguments) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = arguments;
  return spec;
}

vc::ProcessResult runLimited(const vc::ProcessSpec& spec) {
  vc::ProcessResult result = vc::ProcessRunner::shared().run(spec);
  if (result.timedOut) vc::SystemLog::write("Task terminated due to timeout.");
  return result;
}

int32_t statusOf(const vc::ProcessResult& result) {
  if (!result.started || result.timedOut || result.termSignal != 0) return -1;
  return result.exitStatus;
}

bool executeSpec(const vc::ProcessSpec& spec) {
  const vc::ProcessResult result = runLimited(spec);
  if (result.ok()) return true;
  vc::SystemLog::write("ErrorInfo: " + Utf8Text::decode(result.out).value_or("(null)"));
  return false;
}

// A fresh file only this user can read, so another process can neither
// predict its name nor plant a link there.
std::optional<std::string> makeResultFile() {
  std::string path = vc::Paths::temporaryFolder() + "result.XXXXXX.plist";
  const int fd = ::mkstemps(path.data(), 6);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return path;
}

const vc::PlistValue* systemGroupIn(const vc::PlistValue& group) {
  for (const vc::PlistValue& volume : group.array("Volumes")) {
    if (volume.string("Role") == "System") return &group;
  }
  return nullptr;
}

}  // namespace

std::optional<vc::PlistValue> TwkShellRun::DoCommand(const std::string& commandLine,
                                                     std::chrono::milliseconds limit) {
  return vc::Plist::parse(runLimited(shellSpec(commandLine, limit)).out);
}

std::optional<vc::PlistValue> TwkShellRun::DoCommandInThread(const std::string& commandLine) {
  const auto path = makeResultFile();
  if (!path) return std::nullopt;
  vc::ProcessSpec spec = shellSpec(commandLine + " >" + TwkShellQuote::quoted(*path), std::chrono::milliseconds(0));
  spec.stdoutMode = Stream::Inherit;
  vc::ProcessRunner::shared().run(spec);
  std::optional<vc::PlistValue> value = vc::Plist::parseFile(*path);
  ::unlink(path->c_str());
  if (!value || !value->isDict()) return std::nullopt;
  return value;
}

bool TwkShellRun::ExecuteCommand(const std::string& commandLine, std::chrono::milliseconds limit) {
  return executeSpec(shellSpec(commandLine, limit));
}

bool TwkShellRun::ExecuteCommand(const std::string& commandLine, const std::string& input,
                                 std::chrono::milliseconds limit) {
  vc::ProcessSpec spec = shellSpec(commandLine, limit);
  spec.stdinData = input;
  return executeSpec(spec);
}

std::optional<std::string> TwkShellRun::executeCommand(const std::string& program,
                                                       const std::vector<std::string>& arguments) {
  vc::ProcessSpec spec = directSpec(program, arguments);
  spec.mergeStderr = true;
  return Utf8Text::decode(vc::ProcessRunner::shared().run(spec).out);
}

int32_t TwkShellRun::executeCommandWithRetCode(const std::string& program, const std::vector<std::string>& arguments) {
  vc::ProcessSpec spec = directSpec(program, arguments);
  spec.mergeStderr = true;
  return statusOf(vc::ProcessRunner::shared().run(spec));
}

int32_t TwkShellRun::executeCommandWithInput(const std::string& program, const std::vector<std::string>& arguments,
                                             const std::string& input, std::chrono::milliseconds limit) {
  vc::ProcessSpec spec = directSpec(program, arguments);
  spec.stdinData = input;
  spec.stdoutMode = Stream::Inherit;
  spec.stderrMode = Stream::Inherit;
  spec.timeout = limit;
  return statusOf(runLimited(spec));
}

void TwkShellRun::runShellWithArguments(const std::string& commandLine, const std::any& opType,
                                        const OpCompletion& done) {
  const vc::ProcessResult result = vc::ProcessRunner::shared().run(shellSpec(commandLine, std::chrono::milliseconds(0)));
  vc::SystemLog::write(Utf8Text::decode(result.out).value_or("(null)"));
  if (done) done(opType, statusOf(result));
}

std::optional<std::string> TwkShellRun::GetOSGroupUUID() {
  const auto groups = DoCommand("diskutil apfs listVolumeGroups -plist");
  if (!groups) return std::nullopt;
  for (const vc::PlistValue& container : groups->array("Containers")) {
    for (const vc::PlistValue& group : container.array("VolumeGroups")) {
      if (systemGroupIn(group)) return group.string("APFSVolumeGroupUUID");
    }
  }
  return std::nullopt;
}
