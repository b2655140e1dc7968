// The status item, the dock presence, reopening and every quit request.
#include <QApplication>

#include <algorithm>
#include <cstdio>

#include "App/AppConstants.h"
#include "App/AppDelegate.h"
#include "App/Defaults.h"
#include "App/ExitRoad.h"
#include "App/StatusItem.h"
#include "Extension/AlertExtension.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/Localize.h"
#include "Extension/WindowExtension.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "Kit/Nib.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/SystemLog.h"
#include "Tools/ConsoleLog.h"
#include "ViewController/EnsureClose/QuitConfirmation.h"

void AppDelegate::showWindow(QWidget* window) {
  if (!window) return;
  showAtCenter(window);
  Application::showDockIcon(true);
}

void AppDelegate::setStatusbar(bool show) {
  if (!show) {
    statusBar_.reset();
    return;
  }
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

bool AppDelegate::applicationShouldTerminate() {
  terminateApp();
  return false;
}

void AppDelegate::terminateApp() {
  const bool tasking = env_.defaults->get(DefaultsKeys::isTasking);
  const int64_t scans = std::max<int64_t>(env_.defaults->get(DefaultsKeys::spaceAnalyzingVCNum), 0);
  if (tasking || scans > 0) {
    QWidget* window = ensureCloseWindowController();
    if (!window || !env_.dialogs->configureConfirmExit) {
      // Without the confirmation the work must not be cut short: the quit is refused.
      vc::SystemLog::write("Quit refused: work is running and the confirm-exit window is not available");
      return;
    }
    env_.dialogs->configureConfirmExit(window, localized(AppConstants::quitAppTipsEnglish),
                                       [this](ConfirmExitChoice choice) { confirmExit(choice); });
    showAtCenter(window);
    return;
  }
  if (env_.nfsService()->stop_nfs_service() == 0) {
    env_.forceQuit();
  } else {
    showDiskInUseAlert();
  }
}

void AppDelegate::confirmExit(ConfirmExitChoice choice) {
  if (QWidget* window = windows_.isMade(WindowControllerRegistry::Entry::ensureClose)
                            ? ensureCloseWindowController()
                            : nullptr) {
    window->close();
  }
  if (choice == ConfirmExitChoice::yes) takeExitRoad();
}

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
    steps.workRunning = [defaults = env_.defaults] {
      return defaults->get(DefaultsKeys::isTasking) || defaults->get(DefaultsKeys::spaceAnalyzingVCNum) > 0;
    };
    steps.stopNfsService = [this] { return env_.nfsService()->stop_nfs_service(); };
    steps.quit = [this] { env_.forceQuit(); };
    steps.diskInUse = [this] { showDiskInUseAlert(); };
    steps.gaveUp = [this] { showQuitWarning(QuitConfirmation::kTaskDidNotStop); };
    exitRoad_ = std::make_unique<ExitRoad>(std::move(steps));
  }
  exitRoad_->start();
}

void AppDelegate::showDiskInUseAlert() { showQuitWarning("Disk is in use"); }

void AppDelegate::showQuitWarning(const char* englishText) {
  onMain([this, englishText] {
    QWidget* presenter = QApplication::activeWindow();
    if (!presenter) return;
    const QString ok = localized("OK"), title = localized("Warning"), description = localized(englishText);
    Defaults* defaults = env_.defaults;
    std::unique_ptr<QObject> made;
    if (env_.dialogs->configureErrorAlert) {
      made = env_.storyboard->instantiate(QStringLiteral("ErrorAlert"), QStringLiteral("ErrorAlertWC"));
    }
    if (auto* sheet = qobject_cast<QWidget*>(made.get())) {
      made.release();
      sheet->setParent(presenter, Qt::Sheet);
      sheet->setWindowModality(Qt::WindowModal);
      sheet->setAttribute(Qt::WA_DeleteOnClose);
      env_.dialogs->configureErrorAlert(sheet, {QStringLiteral("icon_diskUtility"), title, description, ok},
                                        [sheet, defaults] {
                                          sheet->close();
                                          defaults->set(DefaultsKeys::isAlertShowing, false);
                                        });
      sheet->show();
    } else {
      Alert::showWarningAlert(presenter, title, description, {{ok, true}}, nullptr,
                              [defaults](int) { defaults->set(DefaultsKeys::isAlertShowing, false); });
    }
    defaults->set(DefaultsKeys::isAlertShowing, true);
  });
}

void AppDelegate::applicationWillTerminate() {
  ConsoleLog::info(QStringLiteral("applicationWillTerminate start"));
  env_.defaults->set(DefaultsKeys::isAppFirstLaunch, false);
  if (deviceModule_) deviceModule_->UninitEnv();
  env_.coreService->recoverSystemSleep();
  observers_.clear();
}
