/*
 * Runs a program through the shared process runner and reduces the result to its text, exit status
 * and one of three outcomes.
 */
#include "FuncLayer/LibDiskHealth/SmartTool.h"

#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

SmartToolAnswer SmartTool::run(const std::string& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds limit) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = arguments;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.mergeStderr = true;
  spec.timeout = limit;
  spec.killGrace = std::chrono::seconds(1);
  const vc::ProcessResult result = vc::ProcessRunner::shared().run(spec);
  SmartToolAnswer answer;
  answer.text = result.out;
  answer.exitStatus = result.exitStatus;
  // The order matters: a run that never started is sorted out first, and a nonzero exit status
  // still counts as Answered.
  if (!result.started) answer.status = SmartToolAnswer::Status::NotStarted;
  else if (result.timedOut) answer.status = SmartToolAnswer::Status::TimedOut;
  else answer.status = SmartToolAnswer::Status::Answered;
  return answer;
}
