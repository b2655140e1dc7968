// GetMacOsOp: one listing of the macOS installers for the listing task.
// Reports 0 at step 0x4005 when it starts; then the listing's percents, and
// at its end 100 with the list handed to the result callback, or the
// negated failure code (a network failure of the HTTP client counts as
// 0x1050009, as does an internet that cannot be reached), all at 0x4006.
//
// Ownership: owned by std::shared_ptr (initEnvironment needs it); the
// listing's handlers hold the operation weakly.
// Threads: start from the task's thread; reports come from the listing's queue.
#pragma once

#include <functional>
#include <memory>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstaller.h"

#include "FuncLayer/LibOsInstaller/InstallerProgressRecord.h"

class GetMacOsOp : public std::enable_shared_from_this<GetMacOsOp> {
 public:
  using ResultBlock = std::function<void(const MacOsProductList& products)>;

  explicit GetMacOsOp(OsInstallerEnvironment environment = {});

  void initEnvironment(InstallerProgressRecord progress, ResultBlock result);
  bool startGetMacOsList();
  void stopGetMacOsList() {}

  void handleAllOsInfo(int64_t code, const std::optional<MacOsProductList>& products);
  void handleProgressInfo(int32_t stage, double percent);
  void handleLogInfo(const std::string& text);

 private:
  std::shared_ptr<OsInstaller> pOsInstaller_;
  InstallerProgressRecord pTaskProgress_;
  ResultBlock pResultBlock_;
};
