#include "FuncLayer/LibDiskClone/CloneEnvironment.h"

#include <thread>

void CloneEnvironment::Sleep(std::chrono::milliseconds duration) const {
  if (wait) {
    wait(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

std::unique_ptr<TwkDiskDevice> CloneEnvironment::MakeDiskDevice() const {
  return diskDevice ? diskDevice() : std::make_unique<TwkDiskDevice>();
}
