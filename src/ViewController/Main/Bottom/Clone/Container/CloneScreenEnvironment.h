// CloneScreenEnvironment: what the clone screens work with, handed down by the
// main window so that a test can give its own. Every empty member takes the
// process's own, named beside it.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class Defaults;
class DeviceModule;
class SheetPresenter;
class SidebarDataFetcher;
class TaskModule;
namespace vc {
class NotificationCenter;
}
namespace vc::kit {
class Scheduler;
}

struct CloneScreenEnvironment {
  vc::NotificationCenter* center = nullptr;                      // NotificationCenter::defaultCenter()
  Defaults* defaults = nullptr;                                  // Defaults::standard()
  SheetPresenter* presenter = nullptr;                           // SheetPresenter::shared()
  vc::kit::Scheduler* scheduler = nullptr;                       // Scheduler::shared(): the step delays
  TaskModule* taskModule = nullptr;                              // TaskModule::sharedInstance()
  std::function<std::shared_ptr<DeviceModule>()> deviceModule;   // none
  std::shared_ptr<SidebarDataFetcher> fetcher;                   // SidebarDataFetcher::shared()
  std::function<void()> openShutDownCountdown;                   // ShutDownWindowController::openNew

  // The same with every empty member filled in.
  CloneScreenEnvironment resolved() const;
  // `english` in the interface language of `defaults`.
  QString text(const char* english) const;
  QString text(const QString& english) const;
};
