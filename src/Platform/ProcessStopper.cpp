#include "Platform/ProcessStopper.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vc {

ProcessStopper::ProcessStopper() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void ProcessStopper::stop() {
  if (stopped_.exchange(true)) return;
  if (!event_.valid()) return;
  const uint64_t one = 1;
  // The counter only grows: a failed write (it cannot overflow here) loses nothing.
  [[maybe_unused]] ssize_t n = ::write(event_.get(), &one, sizeof one);
}

}  // namespace vc
