// AppDelegate: the application's one principal object. It starts, wires and
// stops the whole application: the loader check and the one-instance guard,
// the main window, the status item and the menus, the configuration and the
// log, remote configuration, the device model and the task module joined by
// one group, the first disk read and the device-change relay, the installer
// list, the update check, the interface language, the start-up usage reports
// and every quit request. It keeps one window for each of the windows shown
// again and again (WindowControllerRegistry).
//
// Start-up order (applicationDidFinishLaunching): loader check, one-instance
// guard, main window, dock icon, status item, language menu, then the
// configuration/log/remote-configuration work and the device model with the
// task module on background queues, joined by dispatchGroup; when both are
// done the main queue posts "fetchAllDisk". Meanwhile sleep is held off, the
// reopen notification is observed, the state flags are reset, the usage
// reports are sent and the NTFS write service is started.
//
// Lists for the screens (disks, installers) reach their holders on the main
// queue only; "showLoadingError" and "foundBadDisk" are posted there too.
//
// Quitting: the framework's quit is never used. A quit request while a task
// runs or a space scan is counted opens the confirm-exit window, whose "yes"
// takes the exit road (stop the work, wait for it, stop the NTFS write
// service, end the process); otherwise the NTFS write service is stopped and
// the process ends, or "Disk is in use" is shown.
//
// Threads: made and driven on the main thread. getDiskData() and getOSList()
// may be called from any thread. Callbacks from other threads (device
// changes, task reports, the update answer, settings changes) enter through a
// gate that the destructor closes, so none runs on a destroyed delegate.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "App/AppEnvironment.h"
#include "Shared/CallbackGate.h"
#include "App/MainMenu.h"
#include "App/ShellDialogs.h"
#include "App/WindowControllerRegistry.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "Platform/Dispatch.h"
#include "Platform/InstanceLock.h"
#include "Platform/NotificationCenter.h"

class ExitRoad;
class StatusItem;
struct TwkAppVerInfo;

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kFromLoader = "--fromloader";
  // The loader's file name beside the application.
  static constexpr const char* kLoaderFileName = "Tarnwick Volcraft";
  static constexpr std::chrono::seconds kLoaderTimeLimit{60};

  explicit AppDelegate(AppEnvironment environment = {}, QObject* parent = nullptr);
  ~AppDelegate() override;

  // The process's delegate: the last one made that still lives.
  static AppDelegate* shared();

  // --- stored state -------------------------------------------------------
  std::shared_ptr<DeviceModule> deviceModule() const;
  // The device model for code that may run after the delegate has gone (a
  // worker's end, a queued check): it holds this, never the delegate, and
  // gets null once the delegate is gone.
  std::function<std::shared_ptr<DeviceModule>()> deviceModuleSource() const;
  // `f` wrapped to run only while the delegate lives: for a job on a worker
  // that calls into the delegate. The delegate's end waits for a running one.
  template <class F>
  auto whileAlive(F f) const {
    return gate_.wrap(std::move(f));
  }
  TaskModule* taskModule() const { return taskModule_; }
  StatusItem* statusBar() const { return statusBar_.get(); }
  bool isStartUpCheckUpdate() const { return isStartUpCheckUpdate_.load(); }
  void setIsStartUpCheckUpdate(bool value) { isStartUpCheckUpdate_.store(value); }
  vc::Group& dispatchGroup() { return dispatchGroup_; }
  MainMenu& menu() { return *menu_; }
  WindowControllerRegistry& windows() { return windows_; }
  const AppEnvironment& environment() const { return env_; }

  QWidget* mainWindowController() { return windows_.mainWindowController(); }
  QWidget* ensureCloseWindowController() { return windows_.ensureCloseWindowController(); }
  QWidget* settingGuide1WindowController() { return windows_.settingGuide1WindowController(); }
  QWidget* settingGuide2WindowController() { return windows_.settingGuide2WindowController(); }

  // --- start-up -------------------------------------------------------------
  void applicationDidFinishLaunching();
  // True when the process was started by the loader; otherwise the loader is
  // run and the process ends.
  bool checkLoadParams();
  void runLoader();
  // Takes the instance lock; when another instance holds it, that instance
  // is brought forward and this process ends. False when it ended.
  bool checkRunOneInstance();
  void initConfigAndAddDiskMonitorAndTaskModule();
  void initConfig();
  void addDiskMonitorAndTaskModule();
  void addDiskMonitor();
  void addTaskModule();
  void disableSleep();
  void reopenApplicationNotification();
  void reopenApplication();
  void reStoreSomeState();
  void startBackgroudInfoCollect();
  void loadDiskHealthDriver();

  // --- disks and installers (any thread) -------------------------------------
  void getDiskData();
  void getOSList();

  // --- status item, dock, reopening and quitting --------------------------
  void setStatusbar(bool show);
  void statusBarClicked();
  void setShowDockIcon();
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  // Every quit request: answers false (cancel) and decides itself.
  bool applicationShouldTerminate();
  void terminateApp();
  void showDiskInUseAlert();
  // Why a quit did not happen, as a warning over the active window (English key).
  void showQuitWarning(const char* englishText);
  void applicationWillTerminate();
  bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
  bool applicationSupportsSecureRestorableState() const { return true; }

  // --- menus and the interface language -----------------------------------
  void aboutApp();
  void updateApp();
  void settingApp();
  void quitApp();
  void feedback();
  void changeLanguage(QAction* sender);
  void initLanguageMenuItemState();
  void changeMainMenuDisplay();
  void languageChanged();
  void isUserDefaultsChanged();
  void enableOrDisableLanguageMenu(bool isEnabel);
  void saveLanguageCodeForLoader(const QString& code);

  // --- update check ---------------------------------------------------------
  void checkAppUpdate();
  void checkUpdate();

  // --- start-up usage reports -------------------------------------------------
  void aliyunlog_Info_Start();
  void aliyunlog_Info_Userinfo();
  void aliyunlog_Info_Device();

 private:
  void relayDeviceChange(const std::vector<UIDiskEntry>& list);
  void answerUpdate(int32_t code, bool newer, const std::optional<TwkAppVerInfo>& info);
  void showNewVersion(const QString& notes, const QString& version, const QString& url, double height);
  // The check-failed notice with `reason` (an English text), after a check from the menu.
  void showCheckFailed(const char* reason);
  // A task runs or a space analysis scans.
  bool workRunning() const;
  // A task's thread is still at work after the task reported its end (a
  // clone attaching the volumes again): the process must not end under it.
  bool tasksWindingDown() const;
  // While the confirm-exit window asks: it closes once the work has ended.
  void watchWorkWhileAsking();
  void closeConfirmExitOnceWorkEnded();
  void confirmExit(ConfirmExitChoice choice);
  void takeExitRoad();
  // Stops the NTFS write service on its queue and hands its result (0: every
  // served partition released) to `then` on the main thread.
  void stopNfsServiceThen(std::function<void(int32_t)> then);
  void showWindow(QWidget* window);
  std::string appSupportPath() const;
  // `english` in the interface language of the delegate's settings.
  QString localized(const char* english) const;
  // Runs `job` on the main thread later, unless the delegate has gone.
  void onMain(std::function<void()> job);

  AppEnvironment env_;
  CallbackGate gate_;
  WindowControllerRegistry windows_;
  std::unique_ptr<MainMenu> menu_;
  std::unique_ptr<StatusItem> statusBar_;
  std::atomic<bool> isStartUpCheckUpdate_{true};
  vc::Group dispatchGroup_;
  std::shared_ptr<DeviceModule> deviceModule_;  // set once, on the main thread, before any reader is queued
  struct DeviceModuleHandle {
    std::mutex lock;
    std::weak_ptr<DeviceModule> module;
  };
  std::shared_ptr<DeviceModuleHandle> deviceModuleHandle_ = std::make_shared<DeviceModuleHandle>();
  TaskModule* taskModule_ = nullptr;
  vc::InstanceLock instanceLock_;
  std::unique_ptr<vc::Queue> mainHop_;  // the main queue, through onMain
  std::unique_ptr<ExitRoad> exitRoad_;
  std::vector<vc::ObserverToken> observers_;
  std::vector<vc::ObserverToken> confirmExitWatch_;  // main thread; set while the confirm-exit window asks
  // Starts and stops the NTFS write service in the order asked, away from
  // the interface thread.
  vc::SerialQueue serviceQueue_;
};
