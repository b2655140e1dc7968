// AppLogs: the NFS app's logs in root's own folder for the server's user
// (RootState::running, on tmpfs on a real system). Nothing there is named
// after a word of the user's until that word means a disk of the user's
// machine, and nothing grows without bound:
// - every refusal goes to one fixed log, moved aside (one older copy,
//   replaced) once it passes kMaxBytes;
// - a partition's own log is made only once the partition resolved in the
//   machine, under its canonical identifier; making one beyond
//   kMaxPartitionLogs removes the oldest, and one past kMaxBytes is emptied
//   when it is opened again.
// Opened through the folder's descriptor, never following a link.
//
// Threads: any; the calls are plain system calls. Several apps may open
// the same log at once (appends interleave by line).
#pragma once

#include <cstddef>
#include <string>

#include "Platform/FolderFd.h"

namespace AppLogs {

inline constexpr char kRefusals[] = "nfs-refusals.log";
inline constexpr size_t kMaxBytes = size_t{1} << 20;
inline constexpr size_t kMaxPartitionLogs = 16;

// "qmx_nfs_<identifier>.log"
std::string partitionLog(const std::string& identifier);

// The log `name` (kRefusals or a partitionLog()) opened for appending, with
// the bounds above; -1 when it cannot be, or for any other name.
int open(const vc::FolderFd& folder, const std::string& name);

}  // namespace AppLogs
