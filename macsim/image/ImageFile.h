// ImageFile: byte-level work on backing files (image files or attached block
// devices), always inside a window the caller names, through Backing (so a
// worker of root's reaches a host device only through root's monitor).
//
// Every read and write checks its length; a short transfer is a failure.
// Sparse files stay sparse: copies move only the data extents of their source
// (SEEK_DATA/SEEK_HOLE) and clear the rest of the target window by punching
// holes, or by writing zeros where the backing cannot punch.
//
// What writes a disk's backing returns only once the device took the bytes
// (Backing::close): false when it failed a write, at the write or at its
// write-back, with the system's words in `why` when given. A scratch file
// is written without a flush: it is thrown away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/Machine.h"

namespace macsim::ImageFile {

bool createSparse(const std::string& path, uint64_t size);
std::optional<Stamp> stamp(const std::string& path);
// Size in bytes of a file or block device; 0 when it cannot be read.
uint64_t sizeOf(const std::string& path);
bool isBlockDevice(const std::string& path);

// The window [offset, offset+length) of `path` reads as zeros afterwards.
bool zeroWindow(const std::string& path, uint64_t offset, uint64_t length, std::string* why = nullptr);
// Copies `length` bytes of `src` at `srcOffset` to `dst` at `dstOffset`;
// zero runs of the source become zeros (holes where possible) in the target.
bool copyWindow(const std::string& src, uint64_t srcOffset, const std::string& dst, uint64_t dstOffset,
                uint64_t length, std::string* why = nullptr);
// The window of `dst` at `dstOffset`, as the device itself holds it (past
// the kernel's cache, which may keep what was written while the device kept
// other bytes), holds the `length` bytes of `src` at `srcOffset`; false,
// with `why` naming the first byte that differs, when it does not or
// cannot be read.
bool verifyWindow(const std::string& src, uint64_t srcOffset, const std::string& dst, uint64_t dstOffset,
                  uint64_t length, std::string* why = nullptr);
// The `bytes` at `offset` of `path` are on the device itself (read as
// verifyWindow reads); false, with `why` naming the first byte that
// differs, when they are not or cannot be read.
bool verifyBytes(const std::string& path, uint64_t offset, const std::string& bytes, std::string* why = nullptr);
// The same copy into the scratch file `scratch`, from its start, unflushed;
// a failed read of the volume says so in the system's words.
bool copyToScratch(const std::string& src, uint64_t srcOffset, const std::string& scratch, uint64_t length,
                   std::string* why = nullptr);
// Writes every 4 KiB block of `src` (a file of `length` bytes) that differs
// from `dst` at `dstOffset`; blocks that are equal are not written, so bytes
// a tool left alone stay untouched.
bool writeBackChanges(const std::string& src, const std::string& dst, uint64_t dstOffset, uint64_t length,
                      std::string* why = nullptr);

// Before a tool's first write to the window [offset, offset+length) of
// `path`: the window is the call's alone to write (Backing::claim); false,
// with `why`, when its bytes are in use (an NFS app serves some of them).
bool claimWindow(const std::string& path, uint64_t offset, uint64_t length, std::string* why = nullptr);

// Reads up to `length` bytes at `offset`; empty on failure or a short read.
std::string readBytes(const std::string& path, uint64_t offset, size_t length);
// Writes all of `bytes` at `offset` of an existing file; false on a short write.
bool writeBytes(const std::string& path, uint64_t offset, const std::string& bytes, std::string* why = nullptr);

}  // namespace macsim::ImageFile
