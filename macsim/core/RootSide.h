// RootSide: how a tool call made with raised rights reaches macsim.
//
// The launcher runs "macsim --machine DIR [--cwd DIR] TOOL args…" in a clean
// environment. The folder is checked once here: an absolute path with no
// link in it, a folder owned by the user who asked (pkexec's PKEXEC_UID, else
// our real uid) that nobody else may write. The environment is then reduced
// to a fixed PATH and the machine folder, so nothing else of the caller's
// reaches the tool.
//
// owner(): whom to act for when root works on files in the machine folder:
// its owner, when that is not root. Every tool call then reaches files with
// that user's rights (actForOwner: the file-system uid and groups), so a
// link or a swapped file in the folder leads nowhere the user could not go.
// The process stays root for what only root may do: a host block device
// that an administrator attached (HostAttachments), opened with openBacking.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace macsim::RootSide {

inline constexpr char kRootPath[] = "/usr/sbin:/usr/bin:/sbin:/bin";

// `args` starts with "--machine": takes the leading options off, leaving
// TOOL args…, and sets the machine up as above. False (with `why`) when the
// folder fails its check; nothing may run then.
bool take(std::vector<std::string>& args, std::string* why);

// The tool's path as it was called: argv[0], or the TOOL named after --machine.
const std::string& invokedPath();
void setInvokedPath(std::string path);

struct User {
  uid_t uid;
  gid_t gid;
};
// The user that owns `folder`, when this process is root and that user is not.
std::optional<User> owner(const std::string& folder);

// When this process is root and `folder` is another user's, files are from
// now on reached with that user's rights (this thread and the threads it
// starts). False when the rights cannot be dropped: nothing may run then.
bool actForOwner(const std::string& folder);
// The user actForOwner() took, if any.
std::optional<User> actingFor();

// A disk's backing (image file or host device) opened with `flags`. Acting
// for an owner, a path the owner cannot open is opened with root's rights
// only when it is a block device recorded as attached to the machine, and
// the descriptor is checked to be that device. -1 (errno set) otherwise.
int openBacking(const std::string& path, int flags);
// `path` is a block device attached to the machine folder `folder` by root.
bool attachedDevice(const std::string& folder, const std::string& path);

// While alive, files are reached with root's rights again (this thread).
class RootFiles {
 public:
  RootFiles();
  ~RootFiles();
  RootFiles(const RootFiles&) = delete;
  RootFiles& operator=(const RootFiles&) = delete;
};

}  // namespace macsim::RootSide
