/*
 * Adapts the disk enumerator to the directory interface. A query the enumerator cannot answer
 * comes back as an empty list, so a caller cannot tell a failed listing from a disk that has
 * nothing to list.
 */
#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"

namespace {

// A directory over one enumerator: the listing it reads on the first query
// serves the directory's later queries.
class DiskDeviceDirectory final : public TwkVolumeDirectory {
 public:
  std::vector<std::shared_ptr<TwkContainerEntry>> getDiskContainerList(const std::string& phyDisk) override {
    return device_.getDiskContainerList(phyDisk).value_or(TwkDiskDevice::Containers());
  }
  std::vector<std::shared_ptr<TwkVolumeEntry>> getContainerVolumeList(const std::string& container) override {
    return device_.getContainerVolumeList(container).value_or(TwkDiskDevice::Volumes());
  }
  std::vector<std::shared_ptr<TwkVolumeEntry>> getDiskVolumeList(const std::string& phyDisk) override {
    return device_.getDiskVolumeList(phyDisk).value_or(TwkDiskDevice::Volumes());
  }

 private:
  TwkDiskDevice device_;
};

}  // namespace

TwkVolumeDirectory::Factory TwkVolumeDirectory::defaultFactory() {
  // Every call builds a new enumerator, so a directory made after an erase does not answer from
  // what was read before it.
  return [] { return std::make_unique<DiskDeviceDirectory>(); };
}
