// The NFS app's own corner of the machine: a mount namespace (so ntfs-3g,
// the volume window and the /run that the NFS server programs use are seen
// by nobody else and vanish with the app) whose root is the app's own,
// holding of the host's mounts only the folders the app uses
// (PrivateMounts), and a network namespace holding
// only the loopback interface (so the export is reachable from this
// machine's loopback inside it and from nowhere else). A client joins it
// with setns on /proc/<app pid>/ns/net.
//
// The app's work goes on as the first process of a PID namespace of its own,
// in which everything the app starts lives: when that process ends, the
// kernel ends everything in the namespace, a program that changed its user
// (rpcbind, which so loses a parent-death signal) or its children too. The
// process the app began as stays, holding nothing, with the pid its server
// and a detach know, and the two end together (PR_SET_PDEATHSIG one way, a
// wait the other). So nothing the app started outlives it, however it ends.
// The app's volume window is served from outside (WindowServer), until the
// app's mounts are gone: the process the app began as leaves them once the
// other ended, and then waits for that server too.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/PrivateMounts.h"

namespace privnet {

// Must run before the process starts any thread; returns in the process
// that goes on, whose working folder is "/". `notice`: a descriptor the
// first process keeps (a detach's notice reaches it there); `server`: a
// child of the first process's that it waits for at the end (the window's
// server; -1: none); `reached`: the folders the app still opens by name
// inside (bound into its root); `forget` runs in the first process (to wipe
// what only the other needs). False with `why` set.
bool enter(int notice, pid_t server, const std::vector<vc::PrivateMounts::Folder>& reached,
           const std::function<void()>& forget, std::string* why);

// The app's pid as its server and this machine know it (in the host's PID
// namespace): its first process.
pid_t appPid();

}  // namespace privnet
