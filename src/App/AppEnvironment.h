// AppEnvironment: everything the application delegate works with, passed in
// so that a test can give its own (a simulated Mac's device model, its own
// task module, settings in memory, a recording status bar, a recorded quit).
// Every empty member takes the process's own, named beside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/Hardware.h"

class Config;
class Defaults;
class DeviceModule;
class DiskListHolder;
class InstallerListHolder;
class StatusBar;
class TaskModule;
class TwkCoreService;
class TwkNfsService;
class TwkOnlineFireBaseCfg;
class TwkUpdateMan;
struct ShellDialogs;
namespace vc {
class DistributedNotificationCenter;
class NotificationCenter;
class ProcessRunner;
class Queue;
}  // namespace vc
namespace vc::kit {
class Storyboard;
}

struct AppEnvironment {
  std::vector<std::string> arguments;        // the process's arguments, the program first
  std::string executablePath;                // empty: /proc/self/exe; the loader lies beside it
  std::string instanceFolder;                // the instance lock's folder; empty: the per-user one

  Defaults* defaults = nullptr;                              // Defaults::standard()
  vc::NotificationCenter* center = nullptr;                  // NotificationCenter::defaultCenter()
  vc::DistributedNotificationCenter* distributed = nullptr;  // DistributedNotificationCenter::defaultCenter()
  vc::Queue* background = nullptr;                           // Dispatch::global()
  vc::ProcessRunner* runner = nullptr;                       // ProcessRunner::shared(), for the loader

  std::function<std::shared_ptr<DeviceModule>()> makeDeviceModule;  // a DeviceModule with its default services
  TaskModule* taskModule = nullptr;                                 // TaskModule::sharedInstance()
  Config* config = nullptr;                                         // Config::sharedInstance()
  TwkOnlineFireBaseCfg* remoteConfig = nullptr;                     // TwkOnlineFireBaseCfg::sharedInstance()
  TwkUpdateMan* updateMan = nullptr;                                // TwkUpdateMan::sharedInstance()
  TwkCoreService* coreService = nullptr;                            // TwkCoreService::sharedInstance()
  std::function<std::shared_ptr<TwkNfsService>()> nfsService;       // TwkNfsService::sharedInstance()
  // Hands the device model to the NTFS write service's module; empty: nothing.
  std::function<void(std::shared_ptr<DeviceModule>)> handDeviceModuleToNtfs;

  std::shared_ptr<DiskListHolder> diskList;            // a SidebarDataFetcher
  std::shared_ptr<InstallerListHolder> installerList;  // an OSListDataFetcher
  std::shared_ptr<StatusBar> statusBar;                // a TrayStatusBar
  const vc::kit::Storyboard* storyboard = nullptr;     // Storyboard::main()
  ShellDialogs* dialogs = nullptr;                     // ShellDialogs::shared()

  std::function<void()> forceQuit;                     // TwkCoreService::forceQuitApp
  std::function<MacDevInfoEntry()> machineDescription;  // Hardware().getMacDevInfo()
  // Loads the SMART driver; answers what happened (SmartDriverSetup::outcomeName).
  std::function<std::string()> loadATASmartDriver;     // SmartDriverSetup::shared()
  std::function<std::string()> appSupportPath;         // TwkCoreService::getAppSupportPath
};
