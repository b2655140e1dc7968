// Backing: a disk's backing (an image file or a block device) opened for
// byte-level reads and writes. It is opened with the caller's own rights;
// in a worker of root's (RootSide), a host device the owner cannot open is
// one root opened, and root's monitor reads and writes it for the worker a
// range at a time: the worker never holds a descriptor of it.
//
// Every read and write is whole, or fails. A writer says done only once
// close() said the device took its bytes: until then they may lie in the
// kernel's cache, and a write the device fails at write-back fails there.
// Not copyable; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Platform/DeviceReader.h"
#include "Platform/UniqueFd.h"
#include "core/RootSide.h"

namespace macsim {

class Backing {
 public:
  // `flags`: O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT | O_EXCL for a new
  // image (mode 0644). Nothing (errno set) when it cannot be opened.
  static std::optional<Backing> open(const std::string& path, int flags);

  bool read(uint64_t offset, char* into, size_t n) const;
  // The same bytes as the device itself holds, past the kernel's cache
  // (vc::DeviceReader; root's monitor reads a device it serves so): what a
  // verify reads.
  bool readFromDevice(uint64_t offset, char* into, size_t n) const;
  // A failed write or zeroing says why in error().
  bool write(uint64_t offset, const char* from, size_t n) const;
  // [offset, offset + length) reads as zeros afterwards: holes where the
  // backing can have them, zeros written elsewhere.
  bool zero(uint64_t offset, uint64_t length) const;
  // Before the first write: [offset, offset + length) is this call's alone
  // to write. Only a device root's monitor serves is claimed (RootSide::
  // claimDevice: it refuses bytes an NFS app serves); the caller's own
  // backing has no other writer of root's. False, with error() saying why,
  // when the bytes are in use.
  bool claim(uint64_t offset, uint64_t length) const;
  // Flushes what was written onto the device (WholeIo::flush of the
  // backing's own descriptor, or root's flush of the device it serves) and
  // lets the backing go. False, with error() saying why, when the device
  // failed a write since the backing was opened: at the write, at its
  // write-back or at the close. Held open from before a tool writes the
  // backing, it tells that tool's failed write-back too.
  bool close();
  // The system's words for the last write, zeroing or close that failed,
  // and for a read of a device root's monitor serves (errno tells a read of
  // the caller's own backing).
  const std::string& error() const { return error_; }
  // The size in bytes (0: unknown) and the logical sector size.
  uint64_t size() const;
  uint32_t sectorSize() const;
  // The next extent holding data in [pos, end): {start, stop}, start == end
  // when there is none. A device, and a file that tells no holes, is data
  // throughout.
  std::pair<uint64_t, uint64_t> nextData(uint64_t pos, uint64_t end) const;
  // An image file's new size.
  bool resize(uint64_t size) const;

 private:
  Backing() = default;
  // A read root's monitor failed: error() says why, errno nothing.
  bool servedReadFailed() const;
  vc::UniqueFd fd_;
  mutable std::optional<vc::DeviceReader> device_;  // of fd_, once asked for
  std::optional<RootSide::HostDevice> served_;  // read and written by root's monitor
  mutable std::string error_;
};

}  // namespace macsim
