// BitLockerNFSUpdateCache: the volume record of the last BitLocker mount task
// and the device model it belongs to, kept so that the function entrance can
// post the record to the device model again later.
//
// Threads: any; the three operations are serialised on the object.
#pragma once

#include <memory>
#include <mutex>

class DeviceModule;
class TwkStorageEntry;
class TwkVolumeEntry;

class BitLockerNFSUpdateCache {
 public:
  static BitLockerNFSUpdateCache& sharedInstance();
  // Kept only when it is a volume record; anything else is ignored.
  void setEntry(const std::shared_ptr<TwkStorageEntry>& entry);
  void setDeviceModule(const std::shared_ptr<DeviceModule>& device);
  // Posts the record (operation 13, volume) when both are set.
  void update();
  std::shared_ptr<TwkVolumeEntry> entry();

 private:
  std::mutex lock_;
  std::shared_ptr<DeviceModule> g_deviceModule;
  std::shared_ptr<TwkVolumeEntry> g_entry;
};
