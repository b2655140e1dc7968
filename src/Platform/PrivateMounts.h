// PrivateMounts: what a process of root's keeps of the host's mounts once
// it has a mount namespace of its own (the NFS app; the tests' own one).
// A copy of a host mount keeps that file system alive for as long as the
// namespace lives: a stick the desktop unmounts would stay busy (its
// device still opened by the kernel, its FUSE driver still running) until
// the namespace's last process ends. So such a namespace keeps only what
// its processes reach by path (the system folders, /proc, /dev, /sys, and
// the way to the folders they still open by name) and detaches every
// other mount, those a private /run would hide too. What it keeps follows
// the host's unmounts where the host's mounts are shared (the copies are
// their slaves), and nothing mounted in it reaches the host.
#pragma once

#include <string>
#include <vector>

namespace vc::PrivateMounts {

// In a mount namespace just made (unshare), before anything is mounted
// there and with no process in it holding a folder of a mount it does not
// keep (its working folder "/", say). `reached`: the absolute paths its
// processes still open by name (the NFS app's machine folder); the mounts
// on the way to each stay. False, with `why`, when the host's mounts
// cannot be read or one of those to go cannot be reached.
bool keepOnlyWhatIsUsed(const std::vector<std::string>& reached, std::string* why);

}  // namespace vc::PrivateMounts
