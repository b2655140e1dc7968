#include "Platform/StopSignal.h"

#include <sys/eventfd.h>

#include <cstdint>

namespace vc {

StopSignal::StopSignal() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void StopSignal::request() {
  requested_.store(true);
  if (!event_.valid()) return;
  const uint64_t one = 1;
  // The counter cannot overflow from requests alone; a failed write still
  // leaves the flag set.
  (void)!::write(event_.get(), &one, sizeof one);
}

void StopSignal::reset() {
  requested_.store(false);
  if (!event_.valid()) return;
  uint64_t count = 0;
  (void)!::read(event_.get(), &count, sizeof count);
}

}  // namespace vc
