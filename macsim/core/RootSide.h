// RootSide: how macsim works when it runs as root.
//
// The launcher runs "macsim --machine DIR [--cwd DIR] TOOL args…" in a clean
// environment; take() opens the folder once, without following a link, and
// refuses it unless the user who asked (pkexec's PKEXEC_UID, else our real
// uid) owns it and nobody else may write it. The environment is then reduced
// to a fixed PATH and the machine folder.
//
// enter(): root learns the machine folder's owner once, from the descriptor
// it opened (a failure refuses the call: nothing runs). Root's own folder is
// root's business. For a user's folder, root takes one step of its own
// (it opens the host block devices its own record names for that user,
// and reads its record of installed applications), then forks: the worker
// drops fully to the owner (groups, real, effective and saved ids) and does
// the call; root stays behind as a monitor that answers three requests from
// it: run a host tool on one of those devices, record installed
// applications, forget a device. It takes no path from the worker but the
// device's, and runs tools in a folder of its own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace macsim::RootSide {

inline constexpr char kRootPath[] = "/usr/sbin:/usr/bin:/sbin:/bin";

// `args` starts with "--machine": takes the leading options off, leaving
// TOOL args…, and sets the machine up as above. False (with `why`) when the
// folder fails its check; nothing may run then.
bool take(std::vector<std::string>& args, std::string* why);

// pkexec started this process for a user (its PKEXEC_UID is set) and it runs
// with root's rights. Raised, macsim has one door: the --machine form.
bool raised();

// The tool's path as it was called: argv[0], or the TOOL named after --machine.
const std::string& invokedPath();
void setInvokedPath(std::string path);

// See above. Returns in the worker (or at once when not root); the monitor
// never returns, it exits with the worker's status. `mayBeMissing`: root
// may make a folder of its own (init). False (with `why`): nothing may run.
bool enter(const std::string& folder, bool mayBeMissing, std::string* why);

struct User {
  uid_t uid;
  gid_t gid;
};
// The user the worker runs as, if this is a worker.
std::optional<User> actingFor();

// A disk's backing (image file or host device) opened with `flags`. In a
// worker, a block device the owner cannot open is one root opened before the
// drop (by its number); -1 (errno set) otherwise.
int openBacking(const std::string& path, int flags);

// `args` name a block device (an argument, before any "@@", is one).
bool namesBlockDevice(const std::vector<std::string>& args);
// A host tool run by the monitor on a device it opened (HostTools).
vc::ProcessResult runOnDevice(const std::string& program, const std::vector<std::string>& args,
                              const std::optional<std::string>& stdinData, const std::vector<std::string>& extraEnv);

// Root's record of installed applications ("<digest> <app>" lines).
std::vector<std::string> installedApps();
bool recordApps(const std::vector<std::string>& lines);
// Takes a device out of root's record for the worker's user.
bool forgetDevice(dev_t rdev);

}  // namespace macsim::RootSide
