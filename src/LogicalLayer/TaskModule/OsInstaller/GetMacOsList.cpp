/*
 * Runs one listing operation per TaskFunc call, with m_ guarding the operation and callback shared
 * with Stop.
 */
#include "LogicalLayer/TaskModule/OsInstaller/GetMacOsList.h"

#include "FuncLayer/LibOsInstaller/GetMacOsOp.h"
#include "LogicalLayer/TaskModule/OsInstaller/TaskProgressRecord.h"

GetMacOsList::GetMacOsList(OsInstallerEnvironment environment) : environment_(std::move(environment)) {}

void GetMacOsList::InitResultCallBack(ResultCallback callback) {
  std::lock_guard lock(m_);
  pOsResultCallBack_ = std::move(callback);
}

bool GetMacOsList::TaskFunc() {
  auto op = std::make_shared<GetMacOsOp>(environment_);
  ResultCallback result;
  {
    std::lock_guard lock(m_);
    // Published before the start, so a Stop during the listing finds it; the start itself runs
    // without m_, which Stop needs.
    m_GetOsOp = op;
    result = pOsResultCallBack_;
  }
  op->initEnvironment(TaskProgressRecord::of(*this), std::move(result));
  return op->startGetMacOsList();
}

void GetMacOsList::Stop() {
  std::lock_guard lock(m_);
  if (m_GetOsOp) m_GetOsOp->stopGetMacOsList();
}
