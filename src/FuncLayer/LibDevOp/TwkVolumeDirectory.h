// TwkVolumeDirectory: what the volume operations ask of the disk enumerator.
//
// Each query reads the disk tool's listing as it is now; a directory may
// keep the listing it read, so callers make a fresh directory for every
// moment they want to look at (before and after an erase).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkContainerEntry.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"

class TwkVolumeDirectory {
 public:
  virtual ~TwkVolumeDirectory() = default;
  // The APFS containers whose stores lie on the physical disk, in listing order.
  virtual std::vector<std::shared_ptr<TwkContainerEntry>> getDiskContainerList(const std::string& phyDisk) = 0;
  // The volumes of one container, in listing order.
  virtual std::vector<std::shared_ptr<TwkVolumeEntry>> getContainerVolumeList(const std::string& container) = 0;
  // The partitions of the physical disk that carry no container.
  virtual std::vector<std::shared_ptr<TwkVolumeEntry>> getDiskVolumeList(const std::string& phyDisk) = 0;

  // Makes a fresh directory, or nullptr when none can be made.
  using Factory = std::function<std::unique_ptr<TwkVolumeDirectory>()>;
  // Directories over a fresh disk enumerator (TwkDiskDevice) each.
  static Factory defaultFactory();
};
