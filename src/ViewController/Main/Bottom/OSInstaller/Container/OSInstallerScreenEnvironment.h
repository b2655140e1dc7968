// OSInstallerScreenEnvironment: what the installer maker's screens work
// with, handed down by the main window so that a test can give its own.
// Every empty member takes the process's own, named beside it.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Defaults;
class DeviceModule;
class DiskListHolder;
class InstallerListHolder;
class QWidget;
class SheetPresenter;
class TaskModule;
namespace vc {
class NotificationCenter;
}
namespace vc::kit {
class Scheduler;
}

struct OSInstallerScreenEnvironment {
  // Answers on the main thread: the chosen path, or nothing when the user cancelled.
  using ChoiceHandler = std::function<void(const std::optional<QString>& path)>;

  vc::NotificationCenter* center = nullptr;                     // NotificationCenter::defaultCenter()
  Defaults* defaults = nullptr;                                 // Defaults::standard()
  SheetPresenter* presenter = nullptr;                          // SheetPresenter::shared()
  vc::kit::Scheduler* scheduler = nullptr;                      // Scheduler::shared(): the step delays
  TaskModule* taskModule = nullptr;                             // TaskModule::sharedInstance()
  std::function<std::shared_ptr<DeviceModule>()> deviceModule;  // none
  std::shared_ptr<DiskListHolder> disks;                        // SidebarDataFetcher::shared()
  std::shared_ptr<InstallerListHolder> products;                // OSListDataFetcher::shared()
  std::function<void()> reloadProducts;                         // nothing: no new fetch
  // Asks for a local installer (a package or an installer application) in a
  // sheet over `over`.                                         // a file dialog
  std::function<void(QWidget* over, ChoiceHandler answer)> chooseInstaller;
  std::function<void()> openShutDownCountdown;                  // ShutDownWindowController::openNew

  OSInstallerScreenEnvironment resolved() const;
  // `english` in the interface language of `defaults`.
  QString text(const char* english) const;
  QString text(const QString& english) const;
};
