// DiskFunctionEnvironment: what the function container and its entrance
// page work with, handed down by the main window so that a test can give its
// own. Every empty member takes the process's own, named beside it.
#pragma once

#include <functional>
#include <memory>

class Defaults;
class DeviceModule;
class DiskHealthCore;
class DiskListHolder;
class EntranceBitLockerManager;
class EntranceNtfsWritePort;
class SheetPresenter;
class TaskModule;
namespace vc {
class NotificationCenter;
}
namespace vc::kit {
class Scheduler;
class Storyboard;
}  // namespace vc::kit

struct DiskFunctionEnvironment {
  vc::NotificationCenter* center = nullptr;         // NotificationCenter::defaultCenter()
  Defaults* defaults = nullptr;                     // Defaults::standard()
  SheetPresenter* presenter = nullptr;              // SheetPresenter::shared()
  const vc::kit::Storyboard* storyboard = nullptr;  // Storyboard::main(): step screens, feature windows
  vc::kit::Scheduler* scheduler = nullptr;          // Scheduler::shared(): delays and the health timer
  TaskModule* taskModule = nullptr;                 // none
  std::function<std::shared_ptr<DeviceModule>()> deviceModule;  // none
  // The sidebar's disk list, which the steps of a long task refresh at its end.
  std::shared_ptr<DiskListHolder> diskList;         // SidebarDataFetcher::shared()
  // The page's own SMART engine; empty: a new DiskHealthCore.
  std::function<std::unique_ptr<DiskHealthCore>()> makeHealthCore;
  // Whether the SAT SMART driver runs; empty: DiskHealthCore's check.
  std::function<bool()> smartDriverRunning;
  // What the NTFS write row talks to; empty: the process's NTFS write module.
  std::function<std::shared_ptr<EntranceNtfsWritePort>()> ntfsWrite;
  // What the BitLocker rows talk to; empty: the BitLocker tasks of taskModule.
  std::function<std::shared_ptr<EntranceBitLockerManager>()> bitLocker;

  // The same with every empty member filled in.
  DiskFunctionEnvironment resolved() const;
};
