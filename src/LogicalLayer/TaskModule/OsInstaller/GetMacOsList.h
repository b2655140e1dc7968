// GetMacOsList: the task of type 3, the list of macOS installers. Each run
// builds a new listing operation; the engine reports the end (100 with the
// list handed to the result callback, or a negative code).
//
// Threads: TaskFunc on the caller's thread (ExecuteSync); reports and the
// result callback come from the listing's queue.
#pragma once

#include <memory>
#include <mutex>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstaller.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"

class GetMacOsOp;

class GetMacOsList : public MacOsListTaskPort {
 public:
  explicit GetMacOsList(OsInstallerEnvironment environment = {});

  void InitResultCallBack(ResultCallback callback) override;
  bool TaskFunc() override;
  void Stop() override;

 private:
  const OsInstallerEnvironment environment_;
  std::mutex m_;  // guards the two fields below
  ResultCallback pOsResultCallBack_;
  std::shared_ptr<GetMacOsOp> m_GetOsOp;
};
