#include "FuncLayer/LibOsInstaller/BurOSUdiskOp.h"

#include <cstdio>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/Dispatch.h"

using namespace OsInstallerCodes;

namespace {

// The engine's threads must never end the operation's life: the last
// reference a handler held is let go on the global pool instead, where the
// engine's threads can be waited for.
void release(std::shared_ptr<BurOSUdiskOp> self) {
  if (self) vc::Dispatch::global().async([self = std::move(self)] {});
}

}  // namespace

BurOSUdiskOp::BurOSUdiskOp(OsInstallerEnvironment environment, bool online)
    : online_(online), pOsInstaller_(std::make_shared<OsInstaller>(std::move(environment))) {}

void BurOSUdiskOp::setOsBundleIdCallBack(BundleIdCallback callback) {
  std::lock_guard lock(m_);
  pCallbakOsBundle_ = std::move(callback);
}

void BurOSUdiskOp::initEnvironment(InstallerProgressRecord progress, InstallerFailureReason reason,
                                   InstallerTargetCheck targetCheck) {
  {
    std::lock_guard lock(m_);
    pTaskProgress_ = std::move(progress);
    pTaskFailureReason_ = std::move(reason);
  }
  std::weak_ptr<BurOSUdiskOp> weak = weak_from_this();
  OsInstallerHandlers handlers;
  handlers.progress = [weak](int32_t stage, double percent) {
    auto self = weak.lock();
    if (self) self->handleProgressInfo(stage, percent);
    release(std::move(self));
  };
  handlers.finished = [weak](int32_t stage, int64_t code, const std::optional<std::string>& info) {
    auto self = weak.lock();
    if (self) self->handlleStepFinish(stage, code, info);
    release(std::move(self));
  };
  handlers.failureReason = [weak](const std::string& reason) {
    auto self = weak.lock();
    if (self) self->handleFailureReason(reason);
    release(std::move(self));
  };
  handlers.targetCheck = std::move(targetCheck);
  handlers.log = [](const std::string& text) { OcLog::Info(text); };
  handlers.bundleId = [weak](const std::string& id) {
    auto self = weak.lock();
    if (self) self->handleOsBundleId(id);
    release(std::move(self));
  };
  pOsInstaller_->initEnvironment(nullptr, std::move(handlers));
}

void BurOSUdiskOp::report(int32_t value, uint32_t stage) {
  InstallerProgressRecord record;
  {
    std::lock_guard lock(m_);
    record = pTaskProgress_;
  }
  if (record) record(value, stage);
}

void BurOSUdiskOp::stopUdiskBurTask() {
  // exchange: a stop and the run's end cannot both pass.
  if (bHasTaskRuning_.exchange(false)) pOsInstaller_->canclueBurn(online_);
}

void BurOSUdiskOp::handleProgressInfo(int32_t stage, double percent) {
  if (bHasTaskRuning_) report(static_cast<int32_t>(percent), static_cast<uint32_t>(stage));
  if (percent == 100 || percent < 0) bHasTaskRuning_ = false;
}

void BurOSUdiskOp::handlleStepFinish(int32_t stage, int64_t code, const std::optional<std::string>& info) {
  if (code == kSuccess) return;
  if (info) OcLog::Info("installer step " + std::to_string(stage) + " ended: " + *info);
  bHasTaskRuning_ = false;
  report(failureValue(code), static_cast<uint32_t>(stage));
}

void BurOSUdiskOp::handleLogInfo(const std::string& text) { OcLog::Info(text); }

void BurOSUdiskOp::handleFailureReason(const std::string& reason) {
  InstallerFailureReason record;
  {
    std::lock_guard lock(m_);
    record = pTaskFailureReason_;
  }
  if (record) record(reason);
}

bool OnlineBurOSUdiskOp::startBurUdiskInstallerFromSu(std::shared_ptr<const MacOsProductEntry> product,
                                                      const std::string& target) {
  if (product) {
    OcLog::Info("startBurUdiskInstallerFromSu: name:" + product->osName.value_or("(null)") +
                ", ver:" + product->osVersion.value_or("(null)") + ", build:" + product->buildVer.value_or("(null)"));
  }
  bHasTaskRuning_ = true;
  if (pOsInstaller_->internetReachable()) {
    pOsInstaller_->burUdiskInstallerFromSu(std::move(product), target);
  } else {
    report(failureValue(kDownloadFailed), kStepListQuery);
  }
  return true;
}

void OnlineBurOSUdiskOp::handleOsBundleId(const std::string& bundleId) { std::printf("%s\n", bundleId.c_str()); }

bool OfflineBurOSUdiskOp::startBurUdiskInstallerFromLocal(const std::string& path, const std::string& target) {
  bHasTaskRuning_ = true;
  if (!pOsInstaller_) return false;
  pOsInstaller_->burUdiskInstallerFromLocal(path, target);
  return true;
}

void OfflineBurOSUdiskOp::handleOsBundleId(const std::string& bundleId) {
  BundleIdCallback callback;
  {
    std::lock_guard lock(m_);
    callback = pCallbakOsBundle_;
  }
  if (callback) callback(bundleId);
}
