#include "LogicalLayer/TaskModule/BitlockerNFSTask.h"

#include <cerrno>
#include <exception>

#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/BitLockerNFSUpdateCache.h"
#include "Platform/Workspace.h"

namespace {

std::shared_ptr<TwkVolumeEntry> record(const std::string& volume, const std::string& volumeIdentifer,
                                       const std::string& phyDiskIdentifer) {
  auto e = std::make_shared<TwkVolumeEntry>();
  e->stType = 1;
  e->diskIdentifier = volume;
  e->parentIdentifier = phyDiskIdentifer;
  e->parentType = 0;
  e->bInternal = false;
  e->bEncrypted = false;
  e->volumeUuid = volumeIdentifer;
  e->diskUuid = phyDiskIdentifer;
  e->volumeName = volume;
  e->mountPoint = std::string();
  e->IsOsInside = false;
  e->IsWriteAble = false;
  e->isQuota = false;
  e->filesystemName = std::string("BitLocker");
  return e;
}

std::optional<std::string> given(const std::string& s) { return s.empty() ? std::nullopt : std::optional(s); }

}  // namespace

BitlockerNFSTask::BitlockerNFSTask(ServiceFn service, FinderFn finder)
    : service_(service ? std::move(service) : ServiceFn([] { return TwkNfsService::sharedInstance(); })),
      finder_(finder ? std::move(finder) : FinderFn([](const std::string& p) { return vc::Workspace::shared().openFile(p); })) {}

void BitlockerNFSTask::setDeviceModule(std::shared_ptr<DeviceModule> device) {
  deviceModule = device;
  BitLockerNFSUpdateCache::sharedInstance().setDeviceModule(device);
}

void BitlockerNFSTask::report(int32_t value) { SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, kStepCode); }

bool BitlockerNFSTask::openInFinder(const std::string& path) {
  if (finder_(path)) return true;
  OcLog::Info("Failed to open path in Finder: " + path);
  return false;
}

bool BitlockerNFSTask::mount(TwkNfsService& service) {
  try {
    auto result = service.mountNfsVolume(volumeIdentifer, volume, phyDiskIdentifer, phyDiskName, given(password),
                                         given(recoveryPassword), given(bEKFile));
    if (result.errorCode != 0) {
      report(kFailed);
      OcLog::Error("BitlockerNFSTask mountNfsVolume failed, result:" + std::to_string(result.errorCode) +
                   " volume: " + volume);
      return false;
    }
    OcLog::Info("BitlockerNFSTask mountNfsVolume success! volume: " + volume);
    auto entry = record(volume, volumeIdentifer, phyDiskIdentifer);
    entry->iMountState = TwkVolumeEntry::kMountedByNfsService;
    if (auto info = service.getNtfsVolumeInfo(volumeIdentifer)) {
      entry->mountPoint = info->strMountPoint;
      entry->diskSize = entry->totalSize = int64_t(info->nTotalSize);
      entry->usedSize = int64_t(info->nTotalSize - std::min(info->nFreeSize, info->nTotalSize));
      // A partition's container sizes are its own, as the device model's scan sets them.
      entry->containerTotalSize = entry->totalSize;
      entry->containerUsedSize = entry->usedSize;
    }
    BitLockerNFSUpdateCache::sharedInstance().setEntry(entry);
    if (deviceModule) deviceModule->UpdateLocalCache(13, DeviceModule::kDevTypeVolume, entry);
    report(100);
    openInFinder(*entry->mountPoint);
    return true;
  } catch (const std::exception&) {
    report(kFailed);
    OcLog::Error("BitlockerNFSTask mountNfsVolume failed, crash:" + std::to_string(errno) + " volume: " + volume);
    return false;
  }
}

bool BitlockerNFSTask::unmount(TwkNfsService& service) {
  int64_t r = service.unmountNfsVolume(volumeIdentifer);
  if (r != 0) {
    report(int32_t(r));
    OcLog::Error("BitlockerNFSTask unmountNfsVolume failed, result:" + std::to_string(r) + " volume: " + volume);
    return false;
  }
  OcLog::Info("BitlockerNFSTask unmountNfsVolume success! volume: " + volume);
  auto entry = record(volume, volumeIdentifer, phyDiskIdentifer);
  entry->iMountState = TwkVolumeEntry::kNotMounted;
  BitLockerNFSUpdateCache::sharedInstance().setEntry(entry);
  report(100);
  return true;
}

bool BitlockerNFSTask::TaskFunc() {
  // The secrets leave this object once they are handed on.
  struct Wipe {
    BitlockerNFSTask& t;
    ~Wipe() {
      std::fill(t.password.begin(), t.password.end(), '\0');
      std::fill(t.recoveryPassword.begin(), t.recoveryPassword.end(), '\0');
      t.password.clear();
      t.recoveryPassword.clear();
    }
  } wipe{*this};
  if (volume.empty()) {
    report(kFailed);
    OcLog::Error("BitlockerNFSTask Volume is nil");
    return false;
  }
  auto service = service_();
  if (!service) {
    report(kFailed);
    OcLog::Error("BitlockerNFSTask TwkNfsService is nil");
    return false;
  }
  return isMount ? mount(*service) : unmount(*service);
}
