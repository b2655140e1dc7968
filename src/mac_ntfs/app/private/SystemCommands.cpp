/*
 * Runs a system tool by argument list and turns the runner's result into a CommandResult, on which
 * the mount listing is built.
 */
#include "mac_ntfs/app/private/SystemCommands.h"

#include <algorithm>
#include <chrono>
#include <cctype>

#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace Internal {

CommandResult runTool(const std::string& tool, const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path(tool);
  spec.args = args;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.mergeStderr = true;
  spec.timeout = std::chrono::seconds(60);
  auto r = vc::ProcessRunner::shared().run(spec);
  CommandResult result;
  result.output = r.out;
  // Only a tool that started and ended by itself gives its exit status. After a timeout or a
  // signal the status stays -1, though output may hold what was printed.
  if (r.started && !r.endedByRunner() && r.termSignal == 0) result.status = r.exitStatus;
  return result;
}

std::string mountListing() { return runTool("mount", {}).output; }

bool contains_ignore_case(const std::string& text, const std::string& part) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
  };
  // An empty part is found in every text.
  return lower(text).find(lower(part)) != std::string::npos;
}

}  // namespace Internal
