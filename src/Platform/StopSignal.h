// StopSignal: a request to stop that a waiting thread can poll for.
//
// One side asks (request); the other checks the flag between steps
// (requested) or waits for it in poll() beside its other descriptors (fd()
// becomes readable once a request is made and stays so until reset). A
// running child of ProcessRunner is ended when the signal of its spec is
// requested.
//
// Threads: request, requested and fd may be called from any thread at any
// time; reset only while nobody waits on the signal.
#pragma once

#include <atomic>

#include "Platform/UniqueFd.h"

namespace vc {

class StopSignal {
 public:
  StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void request();
  bool requested() const { return requested_.load(); }
  // Readable while a request stands; -1 when the system gave no descriptor
  // (then only the flag tells).
  int fd() const { return event_.get(); }
  // Withdraws the request, so the signal can serve again.
  void reset();

 private:
  std::atomic<bool> requested_{false};
  UniqueFd event_;
};

}  // namespace vc
