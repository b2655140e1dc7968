// DeviceRange: root's monitor's side of a worker's read, write or zeroing of
// a host device's bytes (RootSide), the worker's only way to them. A read or
// zeroing names an offset and a length, a write an offset and its bytes (in
// the request's own frame, at most MonitorChannel::kIoBytes); the range
// must lie inside the device, a read carry at most kIoBytes, and the
// session must have room for it (MonitorSession::range). Root then does it
// on its own descriptor: a read returns exactly the bytes asked for, a write
// writes exactly the bytes its frame carried, and a zeroing punches the
// range where the device can, else writes zeros, a chunk at a time while
// the request's bounds hold.
//
// Threads: the monitor's.
#pragma once

#include <cstdint>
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

// `kind`: MonitorChannel::kRead, kWrite or kZero; `parts`: the request's
// parts after the device's number; `fd`: root's descriptor of the device,
// of `deviceBytes` bytes.
Served serve(uint32_t kind, const std::vector<std::string>& parts, int fd, uint64_t deviceBytes, MonitorSession& session,
             const WorkerWatch& watch);

}  // namespace macsim::DeviceRange
