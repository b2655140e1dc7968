// DeviceReader: reads of what a disk holds, past the kernel's cache of it.
//
// A check that says it read the disk (a wipe's verify, a table read back, a
// restore's verify) must not be answered by the page cache: pages another
// process maps or keeps busy survive any drop of the cache, and a device that
// takes writes and a flush but keeps its old bytes (as counterfeit flash
// drives do) shows only to a read of the device. So the reader opens the file
// or device again through this process's own descriptor with O_DIRECT, and
// reads whole aligned blocks into an aligned buffer of its own. Before a
// direct read the kernel writes back what its cache holds of the range, so
// the read sees every write made before it, through any descriptor.
//
// A block device is always read so. An image file is read through its file
// system, whose cache is that file, unless that file system may hold other
// bytes than its cache (FUSE, network file systems): those are read directly
// too, or through their cache where they take no direct reads.
//
// Ownership: one owner, one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/UniqueFd.h"

namespace vc {

class DeviceReader {
 public:
  // A reader of the file or block device open as `fd` (in any direction);
  // nothing, with `error` (errno), when a block device cannot be opened
  // for direct reads.
  static std::optional<DeviceReader> of(int fd, int* error);

  // Up to `length` bytes at `offset` into `into`: the count read (fewer only
  // at the end of the file or device), or -1 with errno set.
  int64_t read(uint64_t offset, void* into, size_t length);
  // Reads pass the kernel's cache.
  bool direct() const { return direct_; }
  // Where a buffer, an offset and a length read without a copy.
  size_t alignment() const { return align_; }

 private:
  DeviceReader() = default;
  int64_t readAligned(uint64_t offset, char* into, size_t length);
  UniqueFd fd_;
  bool direct_ = false;
  size_t align_ = 1;
  struct Free {
    void operator()(char* p) const;
  };
  std::unique_ptr<char, Free> scratch_;  // align_-aligned, kScratch bytes
};

}  // namespace vc
