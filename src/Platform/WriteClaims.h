// WriteClaims: a volume has one writer. Each NFS app serves its partition
// through a window of its own, on which its own ntfs-3g takes its own
// exclusive open: nothing there keeps a second app, root's own disk tools
// (RootMonitor) or the host from writing the same bytes. So whoever of
// root's writes a partition for a user first claims its bytes here, and
// keeps the claim until it wrote its last byte.
//
// The bytes are claimed by what holds them, whatever named them
// (BackingBytes): an image file by its inode, a loop device by its backing
// file from its offset within its size limit (through a loop over a loop),
// a partition by its whole disk. A claim is an open-file-description write
// lock (F_OFD_SETLK) over those bytes on a file of root's in its devices
// folder named after their holder ("<major>-<minor>.writers" for a disk,
// "file-<major>-<minor>-<inode>.writers" for a file), reached through the
// folder's descriptor: the caller opens that folder before it enters
// mounts of its own (the NFS app's private /run hides root's). Overlapping
// windows exclude each other; windows that do not overlap are served side
// by side. Nothing waits: a window claimed already is refused at once. The
// lock goes when its last descriptor closes, however its process ended,
// and no program the claimant starts inherits it (close-on-exec). A writer
// that claims more as it goes extends its one claim of a holder: a second
// open file description of its own over the same bytes would be refused
// by the first. The last claim of a holder to go takes its file away, so
// root's folder keeps no file for every image ever served. Bytes that
// cannot be told (a file on an overlay or on a user's FUSE file system,
// which hide the real one) are refused, saying what was found.
//
// mountedOnHost() tells whether the host itself has the bytes in use: a
// block device something holds exclusively (a mount of it or of one of its
// partitions, a device mapper or RAID, or of the disk it is a window of),
// or a loop device over the same bytes (of the same file or disk, however
// named) that something holds so. A held loop whose bytes cannot be told
// (a chain past BackingBytes' depth, a backing file on an overlay) counts
// when it may lie on that file or disk at all (one over a user's FUSE file,
// only for an image that user may write, so that no user's own mount
// denies another's images), and bytes it cannot tell are in use. It opens
// only devices, never a path of a user's.
//
// Threads: a Claim belongs to one thread; the functions may run on any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/FolderFd.h"
#include "Platform/UniqueFd.h"

namespace vc::WriteClaims {

class Claim {
 public:
  Claim(Claim&& other) noexcept = default;
  Claim& operator=(Claim&& other) noexcept;
  ~Claim();

  // [offset, offset + length) of `backing` claimed too, on this claim's own
  // lock; false, with `why`, when another claim holds any of those bytes,
  // they cannot be told, or they are another holder's than this claim's.
  bool extend(int backing, uint64_t offset, uint64_t length, std::string* why);

 private:
  friend std::optional<Claim> take(const FolderFd& devices, int backing, uint64_t offset, uint64_t length,
                                   std::string* why);
  Claim() = default;
  void letGo();
  UniqueFd lock_;
  FolderFd folder_;  // root's devices folder, where the lock's file has its name
  std::string name_;
};

// [offset, offset + length) of the backing open as `backing` (read-write),
// claimed for writing by this process, on the lock file in `devices`
// (RootState::devices, opened beforehand); nothing, with `why`, when
// another claim holds any of those bytes or they cannot be told.
std::optional<Claim> take(const FolderFd& devices, int backing, uint64_t offset, uint64_t length, std::string* why);

// The host holds [offset, offset + length) of `backing` (see above); `why`
// then says how.
bool mountedOnHost(int backing, uint64_t offset, uint64_t length, std::string* why);

}  // namespace vc::WriteClaims
