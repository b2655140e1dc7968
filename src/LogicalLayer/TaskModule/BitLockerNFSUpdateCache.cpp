#include "LogicalLayer/TaskModule/BitLockerNFSUpdateCache.h"

#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"

BitLockerNFSUpdateCache& BitLockerNFSUpdateCache::sharedInstance() {
  static BitLockerNFSUpdateCache cache;
  return cache;
}

void BitLockerNFSUpdateCache::setEntry(const std::shared_ptr<TwkStorageEntry>& entry) {
  std::lock_guard lock(lock_);
  if (auto volume = std::dynamic_pointer_cast<TwkVolumeEntry>(entry)) g_entry = volume;
}

void BitLockerNFSUpdateCache::setDeviceModule(const std::shared_ptr<DeviceModule>& device) {
  std::lock_guard lock(lock_);
  if (device) g_deviceModule = device;
}

void BitLockerNFSUpdateCache::update() {
  std::lock_guard lock(lock_);
  if (g_deviceModule && g_entry) g_deviceModule->UpdateLocalCache(13, DeviceModule::kDevTypeVolume, g_entry);
}

std::shared_ptr<TwkVolumeEntry> BitLockerNFSUpdateCache::entry() {
  std::lock_guard lock(lock_);
  return g_entry;
}
