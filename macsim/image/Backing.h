// Backing: a disk's backing (an image file or a block device) opened for
// byte-level reads and writes. It is opened with the caller's own rights;
// in a worker of root's (RootSide), a host device the owner cannot open is
// one root opened, and root's monitor reads and writes it for the worker a
// range at a time: the worker never holds a descriptor of it.
//
// Every read and write is whole, or fails. Not copyable; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Platform/UniqueFd.h"
#include "core/RootSide.h"

namespace macsim {

class Backing {
 public:
  // `flags`: O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT | O_EXCL for a new
  // image (mode 0644). Nothing (errno set) when it cannot be opened.
  static std::optional<Backing> open(const std::string& path, int flags);

  bool read(uint64_t offset, char* into, size_t n) const;
  bool write(uint64_t offset, const char* from, size_t n) const;
  // [offset, offset + length) reads as zeros afterwards: holes where the
  // backing can have them, zeros written elsewhere.
  bool zero(uint64_t offset, uint64_t length) const;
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
  vc::UniqueFd fd_;
  std::optional<RootSide::HostDevice> served_;  // read and written by root's monitor
};

}  // namespace macsim
