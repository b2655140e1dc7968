// ProcessStopper: asks a running ProcessRunner::run() to end its child.
//
// Hand one to ProcessSpec::stopper; stop() from any thread then ends the
// child's whole process group the way the time limit does (SIGTERM, SIGKILL
// after the spec's killGrace) and run() returns with `stopped` set. A
// stopper that was stopped before run() spawns makes run() start nothing.
// One stopper serves one run; stop() may be called any number of times.
#pragma once

#include <atomic>

#include "Platform/UniqueFd.h"

namespace vc {

class ProcessStopper {
 public:
  ProcessStopper();
  ProcessStopper(const ProcessStopper&) = delete;
  ProcessStopper& operator=(const ProcessStopper&) = delete;

  void stop();
  bool stopped() const { return stopped_.load(); }
  // Readable once stop() was called; the runner polls it beside the pipes.
  // -1 when no descriptor could be made (the runner then looks at stopped()).
  int fd() const { return event_.get(); }

 private:
  UniqueFd event_;
  std::atomic<bool> stopped_{false};
};

}  // namespace vc
