// RealFile: whether the identity a file shows (the device and inode stat
// gives, or a loop device's status) is that of the file holding its bytes.
// An overlay hides them: its files are its layers' (a lower one copied up
// into the upper folder when first opened for writing), shown under the
// overlay's own device and an inode number of its choosing (once copied
// up, the lower file's, whose bytes are no longer these), while the upper
// folder names the same bytes under their real identity. Nothing says
// which file that is, and keying on a guess would let one volume meet
// itself under two names, so such bytes cannot be told and are refused
// (BackingBytes). A FUSE file system's files are its own: its server holds
// their bytes, and its mount names them.
//
// Nothing here opens or walks a path: a file is asked through its own
// descriptor, a loop's backing file through the mounts this process sees.
//
// Threads: any; the calls are plain system calls.
#pragma once

#include <sys/types.h>

#include <string>

namespace vc::RealFile {

// "" when the file open as `fd` (O_PATH will do) shows its real identity;
// else what hides it, as the rest of a sentence whose subject is the file
// ("lies on an overlay file system, which hides …").
std::string hiddenBy(int fd);

// The same for a loop device's backing file, which the kernel names only by
// its file system's number (`device`, from the loop's status) and its name
// for it (`name`, sysfs' backing_file). The mount of that number, among
// this process's mounts or the machine's own (init's), says; a
// file system of a disk of its own that no mount here shows keeps its files
// itself; btrfs names each subvolume's files by a number of its own, which
// no mount shows, so there the mount the name lies under says. Otherwise
// (a mount in another namespace, one detached since) it cannot be told.
std::string hiddenBy(dev_t device, const std::string& name);

}  // namespace vc::RealFile
