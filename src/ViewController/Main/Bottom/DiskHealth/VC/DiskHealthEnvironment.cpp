/*
 * Completes an environment by giving each member left empty the process's own service, while
 * members already set stay untouched. The work is done on a copy, so the caller's object is
 * unchanged. In the result no pointer or callable is left unset, which lets users of it call the
 * members without testing them first.
 */
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthEnvironment.h"

#include "Shared/Defaults.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

DiskHealthEnvironment DiskHealthEnvironment::withDefaults() const {
  DiskHealthEnvironment env = *this;
  if (!env.center) env.center = &vc::NotificationCenter::defaultCenter();
  if (!env.defaults) env.defaults = &Defaults::standard();
  if (!env.presenter) env.presenter = &SheetPresenter::shared();
  if (!env.scheduler) env.scheduler = &vc::kit::Scheduler::shared();
  // Runs at each call, not here, so completing an environment does not itself touch the fetcher.
  if (!env.sidebarDisks) env.sidebarDisks = [] { return SidebarDataFetcher::shared()->getLatestDiskEntry(); };
  if (!env.runningOSVolume) env.runningOSVolume = [] { return std::optional<std::string>(); };
  // Each call builds a fresh engine and hands its ownership to the caller.
  if (!env.makeHealthCore) env.makeHealthCore = [] { return std::make_unique<DiskHealthCore>(); };
  if (!env.checkSIPStatus) env.checkSIPStatus = [](const std::string& v) { return DiskHealthCore::checkSIPStatus(v); };
  if (!env.checkATASmartDriverIsRunning)
    env.checkATASmartDriverIsRunning = [] { return DiskHealthCore::checkATASmartDriverIsRunning(); };
  if (!env.installATASmartDriver) env.installATASmartDriver = [] { return DiskHealthCore::installATASmartDriver(); };
  if (!env.loadATASmartDriver) env.loadATASmartDriver = [] { DiskHealthCore::loadATASmartDriver(); };
  // Does nothing, but keeps the member callable; invoking an empty std::function would throw.
  if (!env.showSettingGuide1) env.showSettingGuide1 = [] {};
  if (!env.showSettingGuide2) env.showSettingGuide2 = [] {};
  if (!env.sendInfo) env.sendInfo = [](const std::string& p, const std::string& a, const std::string& t) {
    HomeInfo::sendInfo(p, a, t);
  };
  return env;
}
