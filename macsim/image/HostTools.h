// HostTools: the one way macsim runs the Linux tools it builds disks with
// (sfdisk, blkid, mkfs.fat, mkfs.exfat, mkntfs, fatlabel, exfatlabel,
// ntfslabel). Always argv, never a shell; output captured; a time limit.
// A tool named bare is found once in the system folders (RootSide::kRootPath),
// never through the caller's PATH, and runs with that PATH. Tests may put
// stand-ins first with $MACSIM_HOST_TOOLS_DIR; a call made with raised
// rights never sees it (RootSide leaves no variable of the caller's).
//
// A tool runs with the ids of the process that starts it. A command on a
// disk's backing (DeviceCommand) is run by root's monitor instead when this
// is a worker that root dropped to a machine's owner (RootSide) and the
// backing is a host device: the monitor runs it on the device it opened.
//
// A tool dies with the macsim call that started it: it is started through
// macsim itself ("--exec-tied-to-parent"), which asks the kernel to kill it
// when its parent ends and then becomes the tool. So a call killed while
// partitioning leaves no mkfs or sfdisk writing after the machine lock is
// released. With root's rights that start is made only for a parent that is
// itself this program running as root, and never for a macsim raised through
// pkexec, whoever its parent is (root's monitor is such a program, and its
// worker, the user's process, could exec pkexec). Root's monitor starts its
// tools with a clean environment, so they carry no pkexec variable.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "Platform/StopSignal.h"
#include "core/RootSide.h"
#include "image/DeviceCommand.h"

namespace macsim::HostTools {

inline constexpr char kTiedExec[] = "--exec-tied-to-parent";
inline constexpr char kCpuLimit[] = "--cpu-seconds";

// `extraEnv` adds "NAME=value" entries to the tool's environment.
vc::ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::string> stdinData = std::nullopt,
                      const std::vector<std::string>& extraEnv = {});
// `command` on the backing at `path`; `input` (an open descriptor, or -1)
// is the tool's standard input.
vc::ProcessResult runCommand(const DeviceCommand& command, const std::string& path, int input = -1);

// How start() runs a tool, beyond run()'s choices.
struct ToolStart {
  std::optional<std::string> stdinData;
  std::vector<std::string> extraEnv;
  std::string workingDirectory;  // empty: this process's
  int stdinDescriptor = -1;      // instead of stdinData
  int device = -1;               // reaches the tool as "/dev/fd/3"
  bool cleanEnvironment = false; // nothing of this process's environment
  std::shared_ptr<const vc::StopSignal> stop;  // ends the tool once requested
  std::chrono::milliseconds limit{std::chrono::minutes(2)};  // ends the tool past it
  std::optional<std::chrono::seconds> cpuLimit;  // its processor time at most (none: no limit)
};
// The tool as this process, whatever it is (the monitor's side of runCommand()).
vc::ProcessResult start(const std::string& program, const std::vector<std::string>& args, const ToolStart& how);
// `name` in the system folders ("/usr/sbin/sfdisk"); absolute names stay.
std::string systemProgram(const std::string& name);
// "mkfs.fat failed: <its message>" for a result that is not ok().
std::string failure(const std::string& program, const vc::ProcessResult& result);

// The child side of run(): argv is {…, kTiedExec, parent pid, [kCpuLimit N,]
// program, args…}. A processor limit (N whole seconds) is set before the
// program starts, so it holds from the program's first instruction. Returns
// only when the program cannot be started.
int execTiedToParent(int argc, char** argv);

}  // namespace macsim::HostTools
