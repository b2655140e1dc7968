// BurOSUdiskOp: what the two write operations of the installer task share:
// the facade, the running flag and the handlers that turn the engine's
// reports into values of the task's progress record.
//
// Progress passes on while the run is marked running; 100 or a value below 0
// ends that. A finish code other than 0x1050000 ends it too and is passed on
// as its negation at its stage, running or not; a reason for the user that
// comes with it is passed on first. The writer asks the target check right
// before it erases the disk.
//
// Ownership: owned by std::shared_ptr (initEnvironment needs it); the
// engine's handlers hold the operation weakly.
// Threads: start on the task's queue, stop from any thread, handlers from
// the engine's threads.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "FuncLayer/LibOsInstaller/InstallerProgressRecord.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstaller.h"

class BurOSUdiskOp : public std::enable_shared_from_this<BurOSUdiskOp> {
 public:
  using BundleIdCallback = std::function<void(const std::string& bundleId)>;

  virtual ~BurOSUdiskOp() = default;

  void setOsBundleIdCallBack(BundleIdCallback callback);
  void initEnvironment(InstallerProgressRecord progress, InstallerFailureReason reason = {},
                       InstallerTargetCheck targetCheck = {});
  void stopUdiskBurTask();

  void handleProgressInfo(int32_t stage, double percent);
  void handlleStepFinish(int32_t stage, int64_t code, const std::optional<std::string>& info);
  void handleLogInfo(const std::string& text);
  void handleFailureReason(const std::string& reason);
  virtual void handleOsBundleId(const std::string& bundleId) = 0;

  bool running() const { return bHasTaskRuning_; }

 protected:
  BurOSUdiskOp(OsInstallerEnvironment environment, bool online);
  void report(int32_t value, uint32_t stage);

  const bool online_;
  std::shared_ptr<OsInstaller> pOsInstaller_;
  std::atomic<bool> bHasTaskRuning_{false};
  mutable std::mutex m_;  // guards the three callbacks
  InstallerProgressRecord pTaskProgress_;
  InstallerFailureReason pTaskFailureReason_;
  BundleIdCallback pCallbakOsBundle_;
};

// Task type 4: download a catalog product, then write it.
class OnlineBurOSUdiskOp : public BurOSUdiskOp {
 public:
  explicit OnlineBurOSUdiskOp(OsInstallerEnvironment environment = {}) : BurOSUdiskOp(std::move(environment), true) {}
  bool startBurUdiskInstallerFromSu(std::shared_ptr<const MacOsProductEntry> product, const std::string& target);
  void handleOsBundleId(const std::string& bundleId) override;
};

// Task type 5: write from a local installer package.
class OfflineBurOSUdiskOp : public BurOSUdiskOp {
 public:
  explicit OfflineBurOSUdiskOp(OsInstallerEnvironment environment = {}) : BurOSUdiskOp(std::move(environment), false) {}
  bool startBurUdiskInstallerFromLocal(const std::string& path, const std::string& target);
  void handleOsBundleId(const std::string& bundleId) override;
};
