#include "FuncLayer/Public/TwkShellRun.h"

#include <stdlib.h>
#include <unistd.h>

#include "FuncLayer/Public/PlainCommandLine.h"
#include "FuncLayer/Public/TwkShellQuote.h"
#include "FuncLayer/Public/Utf8Text.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "Platform/SystemTools.h"

namespace {

using Stream = vc::ProcessSpec::Stream;

vc::ProcessSpec shellSpec(const std::string& commandLine, std::chrono::milliseconds limit,
                          const TwkShellRun::Stop& stop = nullptr) {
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
  spec.stop = stop;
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

// Every run goes through here: a flood of output is reported wherever it happens.
vc::ProcessResult runChild(const vc::ProcessSpec& spec) {
  vc::ProcessResult result = spec.timeout.count() > 0 ? runLimited(spec) : vc::ProcessRunner::shared().run(spec);
  if (result.outputTooLarge) vc::SystemLog::write("Task terminated: its output passed the limit.");
  return result;
}

int32_t statusOf(const vc::ProcessResult& result) {
  if (!result.started || result.endedByRunner() || result.termSignal != 0) return -1;
  return result.exitStatus;
}

bool executeSpec(const vc::ProcessSpec& spec) {
  const vc::ProcessResult result = runChild(spec);
  if (result.ok()) return true;
  // Megabytes of a flood are not written to the log; runChild said what happened.
  if (!result.outputTooLarge) vc::SystemLog::write("ErrorInfo: " + Utf8Text::decode(result.out).value_or("(null)"));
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

std::optional<vc::PlistValue> TwkShellRun::DoCommand(const std::string& commandLine, std::chrono::milliseconds limit,
                                                     const Stop& stop) {
  // Output cut at the cap or by a stop is not the tool's answer, whatever
  // part of it would parse; a timed-out tool's output is read as it stands.
  const vc::ProcessResult result = runChild(shellSpec(commandLine, limit, stop));
  if (result.outputTooLarge || result.stopped) return std::nullopt;
  return vc::Plist::parse(result.out);
}

std::optional<vc::PlistValue> TwkShellRun::DoCommandInThread(const std::string& commandLine, const Stop& stop) {
  const auto path = makeResultFile();
  if (!path) return std::nullopt;
  vc::ProcessSpec spec =
      shellSpec(commandLine + " >" + TwkShellQuote::quoted(*path), std::chrono::milliseconds(0), stop);
  spec.stdoutMode = Stream::Inherit;
  const bool stopped = runChild(spec).stopped;
  const auto bytes = vc::AtomicFile::read(*path, vc::ProcessSpec::kDefaultMaxOutput);
  ::unlink(path->c_str());
  if (stopped || !bytes) return std::nullopt;
  std::optional<vc::PlistValue> value = vc::Plist::parse(*bytes);
  if (!value || !value->isDict()) return std::nullopt;
  return value;
}

bool TwkShellRun::ExecuteCommand(const std::string& commandLine, std::chrono::milliseconds limit, const Stop& stop) {
  return executeSpec(shellSpec(commandLine, limit, stop));
}

bool TwkShellRun::ExecuteCommand(const std::string& commandLine, const std::string& input,
                                 std::chrono::milliseconds limit, const Stop& stop) {
  vc::ProcessSpec spec = shellSpec(commandLine, limit, stop);
  spec.stdinData = input;
  return executeSpec(spec);
}

std::optional<std::string> TwkShellRun::executeCommand(const std::string& program,
                                                       const std::vector<std::string>& arguments) {
  vc::ProcessSpec spec = directSpec(program, arguments);
  spec.mergeStderr = true;
  const vc::ProcessResult result = runChild(spec);
  if (result.outputTooLarge) return std::nullopt;
  return Utf8Text::decode(result.out);
}

int32_t TwkShellRun::executeCommandWithRetCode(const std::string& program, const std::vector<std::string>& arguments) {
  vc::ProcessSpec spec = directSpec(program, arguments);
  spec.mergeStderr = true;
  return statusOf(runChild(spec));
}

int32_t TwkShellRun::executeCommandWithInput(const std::string& program, const std::vector<std::string>& arguments,
                                             const std::string& input, std::chrono::milliseconds limit,
                                             const Stop& stop) {
  vc::ProcessSpec spec = directSpec(program, arguments);
  spec.stdinData = input;
  spec.stdoutMode = Stream::Inherit;
  spec.stderrMode = Stream::Inherit;
  spec.timeout = limit;
  spec.stop = stop;
  return statusOf(runChild(spec));
}

void TwkShellRun::runShellWithArguments(const std::string& commandLine, const std::any& opType,
                                        const OpCompletion& done) {
  const vc::ProcessResult result = runChild(shellSpec(commandLine, std::chrono::milliseconds(0)));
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
