// PrivateMounts: a root of its own for a process of root's that has a mount
// namespace of its own (the NFS app; the tests' own one).
//
// A copy of a host mount keeps that file system alive for as long as the
// namespace lives (a stick the desktop unmounts would stay busy, its FUSE
// driver running), and any look at one (its path walked, its mount id
// asked) meets whatever the host's users put there: another user's FUSE
// mount, which refuses root; a path past PATH_MAX; a stack of mounts; a
// driver that never answers; a folder swapped for a link. So the namespace
// does not start from the host's mounts at all: its root is a fresh tmpfs
// into which only what its processes use is bound, each folder its one
// mount alone, without the mounts below it (the system folders, /proc,
// /dev, /sys and the folders they open by name), with an empty /run of its
// own; it is entered by pivot_root, and the old root, with every host mount
// in it, is detached whole in one step. Nothing is walked but the paths
// bound. Every mount in it is private: nothing the host mounts later
// reaches it, and nothing mounted in it reaches the host.
#pragma once

#include <string>
#include <vector>

#include "Platform/FolderFd.h"

namespace vc::PrivateMounts {

// A folder the namespace's processes open by name, bound at the same path
// (none when there is no folder there to open).
struct Folder {
  std::string path;                // absolute, no link in it
  const FolderFd* same = nullptr;  // when given, the folder must be there and still be this one
};

// In a mount namespace just made (unshare), before anything is mounted
// there, in a process with no other thread and no other process holding a
// folder of the namespace's but its root: builds the root and enters it.
// The working folder is "/" afterwards. False, with `why`, when the root
// cannot be built (the namespace is then no use).
bool enterOwnRoot(const std::vector<Folder>& folders, std::string* why);

}  // namespace vc::PrivateMounts
