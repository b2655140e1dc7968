// HostTools: the one way macsim runs the Linux tools it builds disks with
// (sfdisk, blkid, mkfs.fat, mkfs.exfat, mkntfs, fatlabel, exfatlabel,
// ntfslabel). Always argv, never a shell; output captured; a time limit.
//
// A tool dies with the macsim call that started it: it is started through
// macsim itself ("--exec-tied-to-parent"), which asks the kernel to kill it
// when its parent ends and then becomes the tool. So a call killed while
// partitioning leaves no mkfs or sfdisk writing after the machine lock is
// released.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace macsim::HostTools {

inline constexpr char kTiedExec[] = "--exec-tied-to-parent";

// `extraEnv` adds "NAME=value" entries to the tool's environment.
vc::ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::string> stdinData = std::nullopt,
                      const std::vector<std::string>& extraEnv = {});
// "mkfs.fat failed: <its message>" for a result that is not ok().
std::string failure(const std::string& program, const vc::ProcessResult& result);

// The child side of run(): argv is {…, kTiedExec, parent pid, program, args…}.
// Returns only when the program cannot be started.
int execTiedToParent(int argc, char** argv);

}  // namespace macsim::HostTools
