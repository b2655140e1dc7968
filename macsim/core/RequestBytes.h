// RequestBytes: the bytes a request counted, as root's monitor reads them
// from the channel after answering kGo (MonitorChannel): kData frames,
// each at most MonitorChannel::kIoBytes, no more in all than the count.
// Each frame waits only while the request's bounds hold (its deadline, the
// session's, the worker there): a worker that stops sending, sends more
// than it counted or anything but kData ends the request, and with it the
// session. Root keeps one frame at a time.
//
// Threads: one at a time (the monitor's, or a thread feeding a tool while
// the monitor's waits for it).
#pragma once

#include <cstdint>
#include <string>

#include "core/MonitorChannel.h"
#include "core/WorkerWatch.h"

namespace macsim {

class RequestBytes {
 public:
  RequestBytes(const WorkerWatch& watch, const RequestBounds& bounds, uint64_t count);
  // The next piece (empty once all came); false when it cannot come.
  bool next(std::string& piece);
  uint64_t left() const { return left_; }

 private:
  const WorkerWatch& watch_;
  const RequestBounds& bounds_;
  uint64_t left_;
};

}  // namespace macsim
