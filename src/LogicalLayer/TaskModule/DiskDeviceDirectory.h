// DiskDeviceDirectory: the volume operations' view of the disks (which
// containers lie on a disk, which volumes they hold), read through a new
// disk enumerator, so every directory shows the machine as it is when made.
//
// The encrypted erase needs it to find the volume it just made; the erase
// task hands it to its TwkVolumeOp.
//
// Threads: one directory is used by one thread; Factory() may be called from
// any thread.
#pragma once

#include <memory>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

class DiskDeviceDirectory : public TwkVolumeDirectory {
 public:
  // `device` null: a new TwkDiskDevice.
  explicit DiskDeviceDirectory(std::unique_ptr<TwkDiskDevice> device = nullptr);

  std::vector<std::shared_ptr<TwkContainerEntry>> getDiskContainerList(const std::string& phyDisk) override;
  std::vector<std::shared_ptr<TwkVolumeEntry>> getContainerVolumeList(const std::string& container) override;
  std::vector<std::shared_ptr<TwkVolumeEntry>> getDiskVolumeList(const std::string& phyDisk) override;

  static TwkVolumeDirectory::Factory Factory();

 private:
  std::unique_ptr<TwkDiskDevice> device_;
};
