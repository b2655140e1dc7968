/*
 * Gives each outside service of the disk tasks one access point: an installed replacement is used
 * when present, otherwise the default.
 */
#include "LogicalLayer/TaskModule/DiskTaskEnvironment.h"

#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

#include <thread>

void DiskTaskEnvironment::Sleep(std::chrono::milliseconds duration) const {
  if (wait) {
    wait(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

// The pointer is not owned, so an installed workspace must outlive the tasks that use it.
vc::Workspace& DiskTaskEnvironment::Workspace() const { return workspace ? *workspace : vc::Workspace::shared(); }

// Each call without an installed maker builds a new object, which the caller owns.
std::unique_ptr<TwkVolumeOp> DiskTaskEnvironment::MakeVolumeOp() const {
  return volumeOps ? volumeOps() : std::make_unique<TwkVolumeOp>(TwkVolumeDirectory::defaultFactory());
}

std::unique_ptr<TwkDiskOp> DiskTaskEnvironment::MakeDiskOp() const {
  return diskOps ? diskOps() : std::make_unique<TwkDiskOp>();
}

std::unique_ptr<TwkDiskDevice> DiskTaskEnvironment::MakeDiskDevice() const {
  return diskDevice ? diskDevice() : std::make_unique<TwkDiskDevice>();
}
