#include "ViewController/Main/Top/Container/DiskFunctionEnvironment.h"

#include "Shared/Defaults.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "Kit/Nib.h"
#include "Kit/Scheduler.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

DiskFunctionEnvironment DiskFunctionEnvironment::resolved() const {
  DiskFunctionEnvironment env = *this;
  if (!env.center) env.center = &vc::NotificationCenter::defaultCenter();
  if (!env.defaults) env.defaults = &Defaults::standard();
  if (!env.presenter) env.presenter = &SheetPresenter::shared();
  if (!env.storyboard) env.storyboard = &vc::kit::Storyboard::main();
  if (!env.scheduler) env.scheduler = &vc::kit::Scheduler::shared();
  if (!env.diskList) env.diskList = SidebarDataFetcher::shared();
  if (!env.deviceModule) env.deviceModule = [] { return std::shared_ptr<DeviceModule>(); };
  if (!env.makeHealthCore) env.makeHealthCore = [] { return std::make_unique<DiskHealthCore>(); };
  if (!env.smartDriverRunning) env.smartDriverRunning = [] { return DiskHealthCore::checkATASmartDriverIsRunning(); };
  return env;
}
