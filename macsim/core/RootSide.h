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
// its owner, when that is not root. Root drops to that user for such writes.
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

}  // namespace macsim::RootSide
