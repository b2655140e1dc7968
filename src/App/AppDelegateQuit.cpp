// The status item, the dock presence, reopening and every quit request.
#include <QApplication>

#include <algorithm>
#include <cstdio>

#include "Shared/AppConstants.h"
#include "App/AppDelegate.h"
#include "Shared/Defaults.h"
#include "App/ExitRoad.h"
#include "App/ShellErrorSheet.h"
#include "App/StatusItem.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/Localize.h"
#include "Extension/WindowExtension.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/SystemLog.h"
#include "Tools/ConsoleLog.h"
#include "ViewController/EnsureClose/QuitConfirmation.h"

void AppDelegate::showWindow(QWidget* window) {
  if (!window) return;
  // A null window returns before this point, so the dock icon is not brought up for a window that
  // could not be made.
  showAtCenter(window);
  Application::showDockIcon(true);
}

void AppDelegate::setStatusbar(bool show) {
  if (!show) {
    statusBar_.reset();
    return;
  }
  // An existing item is reused, so calling with true repeatedly does not add a second icon;
  // calling with false drops it, and the next true makes a new one.
  if (!statusBar_) statusBar_ = env_.statusBar->addSquareItem();
  if (!statusBar_->hasButton()) return;
  statusBar_->setImage(QString::fromLatin1(AppConstants::statusBarIcon), true);
  statusBar_->setAction([this] { statusBarClicked(); });
}

void AppDelegate::statusBarClicked() { showWindow(mainWindowController()); }

void AppDelegate::setShowDockIcon() {
  Application::showDockIcon(env_.defaults->get(DefaultsKeys::showDockIcon));
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
  if (!hasVisibleWindows) showWindow(mainWindowController());
  return true;
}

// The answer is always false, so the request itself never ends the process. terminateApp()
// decides, possibly much later, and the quit then goes through forceQuit.
bool AppDelegate::applicationShouldTerminate() {
  terminateApp();
  return false;
}

// Asks the task module itself, unlike workRunning(), which reads the settings. The two can differ:
// the settings may say the task is over while its threads are still finishing.
bool AppDelegate::tasksWindingDown() const { return taskModule_ && taskModule_->HasRunningWork(); }

bool AppDelegate::workRunning() const {
  return env_.defaults->get(DefaultsKeys::isTasking) ||
         std::max<int64_t>(env_.defaults->get(DefaultsKeys::spaceAnalyzingVCNum), 0) > 0;
}

// There are three ways through. Running work asks the user first; work that is only winding down
// goes straight to the exit road; with neither, the NTFS service is stopped and the application
// quits only if that succeeded.
void AppDelegate::terminateApp() {
  if (workRunning()) {
    QWidget* window = ensureCloseWindowController();
    if (!window || !env_.dialogs->configureConfirmExit) {
      // Without the confirmation the work must not be cut short: the quit is refused.
      vc::SystemLog::write("Quit refused: work is running and the confirm-exit window is not available");
      return;
    }
    env_.dialogs->configureConfirmExit(window, localized(AppConstants::quitAppTipsEnglish),
                                       [this](ConfirmExitChoice choice) { confirmExit(choice); });
    showAtCenter(window);
    watchWorkWhileAsking();
    return;
  }
  if (tasksWindingDown()) {
    takeExitRoad();  // nothing to ask: the road waits for the threads, then quits
    return;
  }
  stopNfsServiceThen([this](int32_t released) {
    // Only 0 means the service let go of its disks. Any other value keeps the application running
    // and shows the warning.
    if (released == 0) {
      env_.forceQuit();
    } else {
      showDiskInUseAlert();
    }
  });
}

void AppDelegate::stopNfsServiceThen(std::function<void(int32_t)> then) {
  // The stop runs on the service queue, so the caller is not held up by it, and the answer is
  // brought back to the main thread, where `then` may touch windows.
  serviceQueue_.async(gate_.wrap([this, then = std::move(then)] {
    const int32_t released = env_.nfsService()->stop_nfs_service();
    onMain([then, released] { then(released); });
  }));
}

// The question is about work that runs: once the last task and scan have
// ended it no longer holds, and it closes (a new quit request then quits
// without asking).
void AppDelegate::watchWorkWhileAsking() {
  // Earlier watches are dropped first, so a second quit request while the question is open does
  // not stack observers.
  confirmExitWatch_.clear();
  for (const char* key : {DefaultsKeys::isTasking.key, DefaultsKeys::spaceAnalyzingVCNum.key}) {
    confirmExitWatch_.push_back(env_.defaults->store().observe(
        key, gate_.wrap([this](const std::string&) { onMain([this] { closeConfirmExitOnceWorkEnded(); }); })));
  }
  // The work may have ended between the question's check and the watch.
  onMain([this] { closeConfirmExitOnceWorkEnded(); });
}

void AppDelegate::closeConfirmExitOnceWorkEnded() {
  // An empty watch list means the question has already been answered or closed, so a check still
  // queued on the main thread does nothing. Both settings are tested again here, so one ending
  // while the other goes on leaves the window open.
  if (confirmExitWatch_.empty() || workRunning()) return;
  confirmExitWatch_.clear();
  // Asking isMade first avoids creating the window just to close it.
  if (windows_.isMade(WindowControllerRegistry::Entry::ensureClose)) ensureCloseWindowController()->close();
}

void AppDelegate::confirmExit(ConfirmExitChoice choice) {
  // Cleared before the window closes, so a late change of the settings finds no watch and does not
  // act on an answered question.
  confirmExitWatch_.clear();
  if (QWidget* window = windows_.isMade(WindowControllerRegistry::Entry::ensureClose)
                            ? ensureCloseWindowController()
                            : nullptr) {
    window->close();
  }
  // Any other choice just closes the question and lets the work go on.
  if (choice == ConfirmExitChoice::yes) takeExitRoad();
}

// A hook in the dialogs replaces the whole road. Otherwise one ExitRoad is built on first use and
// kept, so later requests restart the same object with the same steps.
void AppDelegate::takeExitRoad() {
  if (env_.dialogs->exitRoad) {
    env_.dialogs->exitRoad();
    return;
  }
  if (!exitRoad_) {
    ExitRoad::Steps steps;
    steps.stopWork = [this] {
      if (taskModule_) taskModule_->StopTask();
    };
    // Both tests are needed: the settings alone could read idle while task threads are still
    // running.
    steps.workRunning = [this] { return workRunning() || tasksWindingDown(); };
    steps.stopNfsService = [this](std::function<void(int32_t)> then) { stopNfsServiceThen(std::move(then)); };
    steps.quit = [this] { env_.forceQuit(); };
    steps.diskInUse = [this] { showDiskInUseAlert(); };
    steps.gaveUp = [this] { showQuitWarning(QuitConfirmation::kTaskDidNotStop); };
    exitRoad_ = std::make_unique<ExitRoad>(std::move(steps));
  }
  exitRoad_->start();
}

void AppDelegate::showDiskInUseAlert() { showQuitWarning("Disk is in use"); }

// The text is captured as a bare pointer and read later on the main thread, so callers must pass a
// string that lasts, such as a literal.
void AppDelegate::showQuitWarning(const char* englishText) {
  onMain([this, englishText] {
    QWidget* presenter = QApplication::activeWindow();
    // With no active window there is nothing to attach the sheet to, and the alert flag stays
    // untouched; setting it would leave the language menu disabled with no button to clear it.
    if (!presenter) return;
    // The OK handler captures this pointer instead of the delegate, so it needs only the settings
    // to be alive when the button is pressed.
    Defaults* defaults = env_.defaults;
    ShellErrorSheet::show(env_.storyboard, env_.dialogs, presenter,
                          {QStringLiteral("icon_diskUtility"), localized("Warning"), localized(englishText),
                           localized("OK")},
                          [defaults] { defaults->set(DefaultsKeys::isAlertShowing, false); });
    defaults->set(DefaultsKeys::isAlertShowing, true);
  });
}

void AppDelegate::applicationWillTerminate() {
  ConsoleLog::info(QStringLiteral("applicationWillTerminate start"));
  // The flag is cleared on the way out, so it keeps its value for the whole of the first session.
  env_.defaults->set(DefaultsKeys::isAppFirstLaunch, false);
  if (deviceModule_) deviceModule_->UninitEnv();
  env_.coreService->recoverSystemSleep();
  observers_.clear();
}
