// A small NTFS volume that the engine's bench tool turns BitLocker on for,
// for the screens' tests against the engine.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "Platform/MainThreadWatch.h"

namespace vctest {

inline const std::string kBitLockerBench = std::string(VC_BIN_DIR) + "/bench_bitlocker";

inline vc::ProcessResult runTool(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.front();
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.mergeStderr = true;
  vc::MainThreadWatch::Allowance preparing;  // the test's own tool run
  return vc::ProcessRunner::shared().run(spec);
}

inline bool haveBitLockerBench() { return std::filesystem::exists(kBitLockerBench); }

// A 16 MiB volume at `image` with `password`; its recovery password, or ""
// when the volume could not be made.
inline std::string makeBitLockerVolume(const std::string& image, const std::string& password) {
  if (runTool({"truncate", "-s", "16M", image}).exitStatus != 0) return {};
  if (runTool({"mkntfs", "-F", "-Q", "-q", image}).exitStatus != 0) return {};
  const auto on = runTool({kBitLockerBench, image, "--turn-on", "--password", password});
  std::smatch m;
  static const std::regex recovery("recovery password ([0-9-]{55})");
  return on.exitStatus == 0 && std::regex_search(on.out, m, recovery) ? m[1].str() : std::string();
}

}  // namespace vctest
