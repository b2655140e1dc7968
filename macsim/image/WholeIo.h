// WholeIo: a read or write at an offset of a descriptor that moves every
// byte asked for, or fails: short transfers go on, an interrupted call is
// tried again, and an end of file or a failure ends it. A failed write
// leaves errno set. flush() is the one way a writer learns that the device
// took its bytes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace macsim::WholeIo {

inline bool read(int fd, char* into, size_t n, uint64_t at) {
  for (size_t done = 0; done < n;) {
    const ssize_t r = ::pread(fd, into + done, n - done, static_cast<off_t>(at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

inline bool write(int fd, const char* from, size_t n, uint64_t at) {
  for (size_t done = 0; done < n;) {
    const ssize_t w = ::pwrite(fd, from + done, n - done, static_cast<off_t>(at + done));
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;  // nothing moved, and nothing said why
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// What was written through `fd` reaches the device: fsync, which on a
// block device also empties the device's write cache. A block device's
// close writes nothing back while another descriptor holds it (a disk
// monitor's, udev's probe), so a writer flushes before it says done. False,
// errno set, when the device failed a write since `fd` was opened, at its
// write-back too (the kernel tells each descriptor open then, once).
inline bool flush(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// A writer's words for a write the device failed, with the system's.
inline std::string notTaken(int error) { return std::string("the disk did not take a write: ") + std::strerror(error); }

}  // namespace macsim::WholeIo
