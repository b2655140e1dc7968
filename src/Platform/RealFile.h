// RealFile: whether the identity a file shows (the device and inode stat
// gives, or a loop device's status) is that of the file holding its bytes.
//
// - An overlay hides them: its files are its layers' (a lower one copied up
//   into the upper folder when first opened for writing), shown under the
//   overlay's own device and an inode number of its choosing, while the
//   upper folder names the same bytes under their real identity.
// - A FUSE file system whose driver a user runs is that user's program: it
//   may show any file the user reaches (a passthrough of their home) under
//   a device and number of its own. Root's own FUSE file systems (ntfs-3g
//   of a stick root mounted, the volume window) hold their files' bytes
//   themselves, and are told.
//
// Nothing says which file such bytes are, and keying on a guess would let
// one volume meet itself under two names, so they cannot be told and are
// refused (BackingBytes).
//
// Nothing here opens or walks a path, nor asks a file system anything: a
// file on a disk's own file system (its device a block device's) is told at
// once; otherwise a file's mount is known by its mount id (statx without a
// sync), a loop's backing file system by its device number, and either is
// looked up in the mounts this process sees, then in the machine's own
// (init's).
//
// Threads: any; the calls are plain system calls.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vc::RealFile {

// "" when the file open as `fd` (O_PATH will do) shows its real identity;
// else what hides it, as the rest of a sentence whose subject is the file
// ("lies on an overlay file system, which hides …").
std::string hiddenBy(int fd);

// The same for a loop device's backing file, which the kernel names only by
// its file system's number (`device`, from the loop's status) and its name
// for it (`name`, sysfs' backing_file). A file system of a disk of its own
// keeps its files itself; otherwise the mount of that number says; btrfs
// names each subvolume's files by a number of its own, which no mount
// shows, so there the mount the name lies under says. Otherwise (a mount in
// another namespace, one detached since) it cannot be told.
// `fuseUser`, when given, is set when a user's FUSE file system hides it:
// the user whose files it may show.
std::string hiddenBy(dev_t device, const std::string& name, std::optional<uid_t>* fuseUser = nullptr);

}  // namespace vc::RealFile
