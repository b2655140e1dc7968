// The NFS app's own corner of the machine: a mount namespace (so ntfs-3g,
// the volume window and the /run that the NFS server programs use are seen
// by nobody else and vanish with the app) and a network namespace holding
// only the loopback interface (so the export is reachable from this
// machine's loopback inside it and from nowhere else). A client joins it
// with setns on /proc/<app pid>/ns/net.
#pragma once

#include <string>

namespace privnet {

// Must run before the process starts any thread. False with `why` set.
bool enter(std::string* why);

}  // namespace privnet
