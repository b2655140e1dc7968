#include "LogicalLayer/TaskModule/DiskDeviceDirectory.h"

DiskDeviceDirectory::DiskDeviceDirectory(std::unique_ptr<TwkDiskDevice> device)
    : device_(device ? std::move(device) : std::make_unique<TwkDiskDevice>()) {}

std::vector<std::shared_ptr<TwkContainerEntry>> DiskDeviceDirectory::getDiskContainerList(
    const std::string& phyDisk) {
  return device_->getDiskContainerList(phyDisk).value_or(TwkDiskDevice::Containers{});
}

std::vector<std::shared_ptr<TwkVolumeEntry>> DiskDeviceDirectory::getContainerVolumeList(
    const std::string& container) {
  return device_->getContainerVolumeList(container).value_or(TwkDiskDevice::Volumes{});
}

std::vector<std::shared_ptr<TwkVolumeEntry>> DiskDeviceDirectory::getDiskVolumeList(const std::string& phyDisk) {
  return device_->getDiskVolumeList(phyDisk).value_or(TwkDiskDevice::Volumes{});
}

TwkVolumeDirectory::Factory DiskDeviceDirectory::Factory() {
  return [] { return std::make_unique<DiskDeviceDirectory>(); };
}
