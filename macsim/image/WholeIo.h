// WholeIo: a read or write at an offset of a descriptor that moves every
// byte asked for, or fails: short transfers go on, an interrupted call is
// tried again, and an end of file or a failure ends it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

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
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace macsim::WholeIo
