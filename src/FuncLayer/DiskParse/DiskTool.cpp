#include "FuncLayer/DiskParse/DiskTool.h"

#include <chrono>

#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace DiskTool {

bool Run(const std::vector<std::string>& args) { return Run(args, vc::ProcessRunner::shared()); }

bool Run(const std::vector<std::string>& args, vc::ProcessRunner& runner) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("diskutil");
  spec.args = args;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = std::chrono::seconds(60);
  return runner.run(spec).ok();
}

}  // namespace DiskTool
