#include "LogicalLayer/TaskModule/Clone/CloneTaskEnvironment.h"

#include <thread>

void CloneTaskEnvironment::Sleep(std::chrono::milliseconds duration) const {
  if (wait) {
    wait(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

std::unique_ptr<TwkVolumeOp> CloneTaskEnvironment::MakeVolumeOp() const {
  return volumeOps ? volumeOps() : std::make_unique<TwkVolumeOp>();
}
