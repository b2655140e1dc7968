// WriteClaims: a volume has one writer. Each NFS app serves its partition
// through a window of its own, on which its own ntfs-3g takes its own
// exclusive open: nothing there keeps a second app, or the host, from
// writing the same bytes. So whoever writes a partition for a user first
// claims its bytes here, and keeps the claim until it wrote its last byte.
//
// A claim is an open-file-description write lock (F_OFD_SETLK) over the
// window's bytes: on the image file itself, whatever path or link named it
// (the lock is the inode's), or, for a host block device, on a file of
// root's named after the device's number (a device may have several
// nodes). Overlapping windows exclude each other; partitions of one disk
// that do not overlap are served side by side. Nothing waits: a window
// claimed already is refused at once. The lock goes when its last
// descriptor closes, however its process ended, and no program the
// claimant starts inherits it (close-on-exec).
//
// mountedOnHost() tells whether the host itself has the bytes in use: a
// block device something holds exclusively (a mount of it or of one of its
// partitions, a device mapper or RAID), or a loop device over the window's
// bytes (of the image, or of the device) that something holds so. It opens
// only devices, never a path of a user's.
//
// Threads: a Claim belongs to one thread; the functions may run on any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/UniqueFd.h"

namespace vc::WriteClaims {

class Claim {
 public:
  Claim(Claim&&) noexcept = default;
  Claim& operator=(Claim&&) noexcept = default;

 private:
  friend std::optional<Claim> take(int backing, uint64_t offset, uint64_t length, std::string* why);
  Claim() = default;
  UniqueFd lock_;
};

// [offset, offset + length) of the backing open as `backing` (read-write),
// claimed for writing by this process; nothing, with `why`, when another
// claim holds any of those bytes or root's folder cannot be made.
std::optional<Claim> take(int backing, uint64_t offset, uint64_t length, std::string* why);

// The host holds [offset, offset + length) of `backing` (see above); `why`
// then says how.
bool mountedOnHost(int backing, uint64_t offset, uint64_t length, std::string* why);

}  // namespace vc::WriteClaims
