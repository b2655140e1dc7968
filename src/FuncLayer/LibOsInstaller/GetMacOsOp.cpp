#include "FuncLayer/LibOsInstaller/GetMacOsOp.h"

#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "FuncLayer/Log/OcLog.h"

using namespace OsInstallerCodes;

GetMacOsOp::GetMacOsOp(OsInstallerEnvironment environment)
    : pOsInstaller_(std::make_shared<OsInstaller>(std::move(environment))) {}

void GetMacOsOp::initEnvironment(InstallerProgressRecord progress, ResultBlock result) {
  pTaskProgress_ = std::move(progress);
  pResultBlock_ = std::move(result);
  std::weak_ptr<GetMacOsOp> weak = weak_from_this();
  OsInstallerHandlers handlers;
  handlers.progress = [weak](int32_t stage, double percent) {
    if (auto self = weak.lock()) self->handleProgressInfo(stage, percent);
  };
  handlers.log = [](const std::string& text) { OcLog::Info(text); };
  pOsInstaller_->initEnvironment(
      [weak](int64_t code, const std::optional<std::string>&, const std::optional<MacOsProductList>& products) {
        if (auto self = weak.lock()) self->handleAllOsInfo(code, products);
      },
      std::move(handlers));
}

bool GetMacOsOp::startGetMacOsList() {
  if (pTaskProgress_) pTaskProgress_(0, kStepListStart);
  if (pOsInstaller_->internetReachable()) {
    pOsInstaller_->requestForAllMacOSVersion();
  } else if (pTaskProgress_) {
    pTaskProgress_(failureValue(kNoNetwork), kStepListQuery);
  }
  return true;
}

void GetMacOsOp::handleAllOsInfo(int64_t code, const std::optional<MacOsProductList>& products) {
  if (code < 0) code = kNoNetwork;
  if (pTaskProgress_) {
    pTaskProgress_(code == kSuccess ? 100 : failureValue(code), kStepListQuery);
  }
  if (code == kSuccess && pResultBlock_) pResultBlock_(products.value_or(MacOsProductList{}));
}

void GetMacOsOp::handleProgressInfo(int32_t stage, double percent) {
  (void)stage;
  if (pTaskProgress_) pTaskProgress_(static_cast<int32_t>(percent), kStepListQuery);
}

void GetMacOsOp::handleLogInfo(const std::string& text) { OcLog::Info(text); }
