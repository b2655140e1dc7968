// Stand-ins for the NTFS write service and the BitLocker engine in
// device-model tests.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"

namespace vctest {

// Serves the partitions given to serve(); records every unmount. An unmount
// runs `onUnmount` (the service's unmount callback) before it answers.
class FakeNfsService : public TwkNfsService {
 public:
  // `total` and `free`: what the served file system holds, in bytes.
  void serve(const std::string& id, const std::string& mountPoint, uint64_t total = 0, uint64_t free = 0) {
    std::lock_guard lock(m_);
    TwkNfsVolumeInfo& info = served_[id];
    info.strMountPoint = mountPoint;
    info.nTotalSize = total;
    info.nFreeSize = free;
  }

  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string& id) override {
    std::lock_guard lock(m_);
    auto it = served_.find(id);
    if (it == served_.end()) return std::nullopt;
    return it->second;
  }
  int32_t getNfsVolumeStatus(const std::string& id) override { return getNtfsVolumeInfo(id) ? 0 : -1; }
  int64_t unmountNfsVolume(const std::string& id) override {
    std::function<void(const std::string&)> callback;
    {
      std::lock_guard lock(m_);
      unmounted_.push_back(id);
      callback = onUnmount;
    }
    if (callback) callback(id);
    return 0;
  }

  std::vector<std::string> unmounted() const {
    std::lock_guard lock(m_);
    return unmounted_;
  }

  std::function<void(const std::string&)> onUnmount;  // set before the module runs

 private:
  mutable std::mutex m_;
  std::map<std::string, TwkNfsVolumeInfo> served_;
  std::vector<std::string> unmounted_;
};

// BitLocker volumes by device path, with fixed ID and protectors.
class FakeBitLocker : public BitLockerDetector {
 public:
  explicit FakeBitLocker(std::set<std::string> devicePaths) : paths_(std::move(devicePaths)) {}
  bool IsBitLockerVolume(const std::string& devicePath) override { return paths_.count(devicePath) > 0; }
  std::optional<std::string> GetBitLockerVolumeID(const std::string& id) override { return "{ID of " + id + "}"; }
  uint64_t GetBitLockerProtectorType(const std::string&) override {
    return kPasswordProtector | kRecoveryPasswordProtector;
  }

 private:
  std::set<std::string> paths_;
};

}  // namespace vctest
