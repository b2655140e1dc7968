// DeviceRange: root's monitor's side of a worker's read, write or zeroing of
// a host device's bytes (RootSide), the worker's only way to them, and of
// its flush. A read or zeroing names an offset and a length, a write an
// offset and its bytes (in the request's own frame, at most
// MonitorChannel::kIoBytes); the range must lie inside the device, a read
// carry at most kIoBytes, and the session must have room for it
// (MonitorSession::range). Root then does it on its own descriptor: a read
// returns exactly the bytes asked for (a read of the disk, kReadDisk, what
// the device holds, through root's descriptor opened again past the
// kernel's cache: a verify's), a write writes exactly the bytes its
// frame carried, and a zeroing punches the range where the device can,
// else writes zeros, a chunk at a time while the request's bounds hold.
//
// A write or zeroing writes only bytes the session claimed (`claim`,
// OpenedDevices::claim): its own, unless a claim of the tool's covers them
// already; bytes another writer has (an NFS app serving them) are answered
// "0", saying they are in use, and nothing is written. A claim names an
// offset and a length inside the device, the bytes a tool will write,
// claimed before it writes the first of them, so that a tool refused is
// refused before it wrote anything; it has its turn (MonitorSession::claim).
//
// A flush names nothing but the device, and has its turn
// (MonitorSession::flush); root then flushes its own descriptor, opened
// before the session's first write, so the answer tells of every write to
// the device since (the worker's, and its tools' on "/dev/fd/3"), at the
// write or at its write-back. What it writes back is what lies in the
// device's cache, which the session's own writes and tools put there, each
// counted (MonitorSession); root's descriptor is no user's to hold. A
// write, zeroing or flush the device fails is answered "0" with the
// system's words (WholeIo::notTaken).
//
// Threads: the monitor's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/UniqueFd.h"
#include "core/MonitorSession.h"
#include "core/WorkerWatch.h"

namespace macsim::DeviceRange {

struct Served {
  std::vector<std::string> reply;  // "1" (and a read's bytes), or "0" and why
  bool refused = false;            // not one the session serves: it ends
};

// Claims [offset, offset + length) of the device for the session's
// writes: "" once they are, else why not.
using Claimer = std::function<std::string(uint64_t offset, uint64_t length)>;

// `kind`: MonitorChannel::kRead, kReadDisk, kWrite, kZero, kFlush or kClaim; `parts`:
// the request's parts after the device's number; `fd`: root's descriptor
// of the device, of `deviceBytes` bytes.
Served serve(uint32_t kind, const std::vector<std::string>& parts, int fd, uint64_t deviceBytes, MonitorSession& session,
             const WorkerWatch& watch, const Claimer& claim);

}  // namespace macsim::DeviceRange
