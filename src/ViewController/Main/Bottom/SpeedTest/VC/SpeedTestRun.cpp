// The run of the speed-test page: start, preparation, progress, live and
// final values, stop, failure alerts, the report and the usage reports.
#include <QFileDialog>

#include <algorithm>
#include <cstdio>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/StringExtension.h"
#include "Kit/Bundle.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Tools/MessageInfo.h"
#include "View/BuyButton.h"
#include "View/HighLightButton.h"
#include "View/SelectPackageButton.h"
#include "View/BorderButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/EnterPassWordAlertViewController.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetWindowController.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/TestModelSettingViewController.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataTextField.h"

namespace {

QImage warningImage() { return vc::kit::Bundle::main().image(QStringLiteral("icon_warning")); }

}  // namespace

// ---- start ---------------------------------------------------------------------------

void SpeedTestViewController::startButtonClicked() {
  // The same button starts and stops: during a run a click only asks whether to stop.
  hideAllListView();
  if (isSpeedTesting_) {
    showStopSpeedTestAlert();
    return;
  }
  // Nothing to test until a volume is mounted.
  if (!currentVolumeEntry_) return;
  if (!testFileFits()) {
    showErrorSheet(text("There is not enough free space on this volume for the chosen test size. Choose a "
                        "smaller test size in the speed test settings."));
    return;
  }
  setupStartButtonImage(true);
  startSpeedTest();
}

bool SpeedTestViewController::testFileFits() const {
  // The test file must fit beside what the volume holds; a volume whose
  // size is not known is left to the test itself.
  const UIVolumeEntry& volume = *currentVolumeEntry_;
  if (volume.totalSize <= 0) return true;
  const uint64_t needed = DiskPerfCore::getFileSizeFromStr(removingWhitespaces(testDataLength_).toStdString());
  // A negative used size counts as 0, so the whole volume is then taken as free.
  const int64_t free = volume.totalSize - std::max<int64_t>(volume.usedSize, 0);
  // The sign is tested before the cast, because a negative remainder would turn into a huge
  // unsigned number and pass.
  return free > 0 && needed <= uint64_t(free);
}

void SpeedTestViewController::startSpeedTest() {
  resetHasDataState();
  // Progress and step only move forward during a run, so both go back to their start here;
  // otherwise the first reports of a second run would be dropped as old.
  lastProgress_ = 0;
  diskPerfDetectType_ = twkDiskPerfDetectSeqRead;
  // The task is a snapshot of the settings; changing them later does not touch this run.
  DiskPerfTaskParam param =
      SpeedTestModel::makeTaskParam(*currentVolumeEntry_, testDataLength_, blockSizeDataLength_, *env_.defaults);
  // sendInfo counts the run time from this moment, so preparation is included, and so is the time
  // spent on a password sheet.
  startTime_ = QDateTime::currentDateTimeUtc();
  HomeInfo::sendClickDiskSpeed(param.diskPerfEntry->diskIdentifer.value_or(std::string()));
  HomeInfo::sendInfo("DizaReri", "Info_DizaReriStart", "");
  if (param.diskPerfEntry->bEncrypted && param.diskPerfEntry->moutPointPath.value_or(std::string()).empty()) {
    // The raw `this` holds because showEnterPasswordAlert checks its QPointer before it calls
    // back. The task is captured as a mutable copy, since the password is written into it. Until
    // OK is pressed nothing is locked, so a cancel only has to restore the button picture.
    showEnterPasswordAlert([this, param](ButtonType button, const QString& password,
                                         EnterPassWordAlertViewController* sheet) mutable {
      env_.presenter->dismiss(sheet);
      if (button == ButtonType::cancel) {
        setupStartButtonImage(false);
        return;
      }
      param.diskPerfEntry->bEncrypted = true;
      param.diskPerfEntry->decrptPwd = password.toStdString();
      startDiskPerfDetect(param);
    });
    return;
  }
  startDiskPerfDetect(param);
}

void SpeedTestViewController::showEnterPasswordAlert(
    std::function<void(ButtonType, const QString&, EnterPassWordAlertViewController*)> callback) {
  post([callback = std::move(callback)](SpeedTestViewController& page) {
    auto* sheet = instantiateSheet<EnterPassWordAlertViewController>("EnterPassWordAlert");
    if (!sheet) return;
    // The sheet's buttons can be pressed after the page is gone, so the handler tests this pointer
    // first.
    QPointer<SpeedTestViewController> self(&page);
    sheet->configure({warningImage(), page.text("Tarnwick Volcraft"), page.text("Enter your password to allow this operation"),
                      page.text("Cancel"), page.text("OK"), page.text("Password")},
                     [self, sheet, callback](InputAlertViewController::ButtonType button, const QString& password) {
                       if (!self) return;
                       // Every answer other than ok is treated as a cancel.
                       callback(button == InputAlertViewController::ButtonType::ok ? ButtonType::ok : ButtonType::cancel,
                                password, sheet);
                     });
    page.env_.presenter->present(sheet, &page);
  });
}

// Locks the application for the run: sidebar mask, isTasking flag and disabled settings button.
// Each way a run ends has to undo all three. prepareFailed, lastResultSucceeded and
// lastResultFailed do it in one go; a stop does it in two parts, stopConfirmed and then
// stopFinished.
void SpeedTestViewController::startDiskPerfDetect(const DiskPerfTaskParam& taskParam) {
  env_.center->post(NotificationName::sideBarAddMaskView);
  isErrorOccurred_ = false;
  env_.defaults->set(DefaultsKeys::isTasking, true);
  settingsButton_->setEnabled(false);
  env_.defaults->set(DefaultsKeys::taskingName, QString::fromLatin1(taskingName));
  saveReportsButton_->hide();
  setStartCaption(text(preparingStr));
  resetAllValueLabelDisplay(text(preparingStr));
  // The engine's callbacks hold this guard instead of the page and pass their work on through
  // onMain, so none of them uses the page directly.
  std::shared_ptr<Guard> guard = guard_;
  // All four callbacks are in place before the prepare task is queued below, so even its first
  // report finds a receiver. In order they take the preparation result, the progress, live values
  // and the final result of a step.
  diskCore_->initEnvironment(
      [guard, taskParam](bool prepared) {
        onMain(guard, [prepared, taskParam](SpeedTestViewController& page) { page.speedTestPreparing(prepared, taskParam); });
      },
      [guard](int32_t, double progress) {
        onMain(guard, [progress](SpeedTestViewController& page) { page.setSpeedTestProgress(progress); });
      },
      [guard](const DiskPerfRealTimeReulst& record) {
        onMain(guard, [record](SpeedTestViewController& page) { page.setBottomProgressViewRealTimeResult(record); });
      },
      [guard](const DiskPerfResult& result) {
        onMain(guard, [result](SpeedTestViewController& page) { page.setBottomProgressViewLastResult(result); });
      });
  // Must be set before the prepare task is queued: speedTestPreparing and the refusal branch below
  // both do nothing while it is false.
  isSpeedTesting_ = true;
  // A refused start reports nothing later: the page is freed once the
  // engine's queue says so (unless the run was stopped meanwhile).
  onEngine([guard, taskParam](DiskPerfCore& core) {
    // A true return means that the answer comes later through the first callback, which leads to
    // speedTestPreparing.
    if (core.startPrepareTask(taskParam)) return;
    onMain(guard, [](SpeedTestViewController& page) {
      if (page.isSpeedTesting_) page.prepareFailed();
    });
  });
}

// ---- preparation ---------------------------------------------------------------------

void SpeedTestViewController::speedTestPreparing(bool isPrepared, const DiskPerfTaskParam& taskParam) {
  if (!isSpeedTesting_) return;  // stopped meanwhile
  if (!isPrepared) {
    prepareFailed();
    return;
  }
  // Second phase of the start: the measurement is queued only once preparation has succeeded, with
  // the same task that was prepared.
  onEngine([taskParam](DiskPerfCore& core) { core.startDiskPerfDetect(taskParam); });
  setStartCaption(text(startStr));
  resetAllValueLabelDisplay(text(waitingStr));
}

// Reached in two ways, from a refused prepare task and from a preparation that reports failure. It
// puts the page back to its idle look and lifts the locks that startDiskPerfDetect set.
void SpeedTestViewController::prepareFailed() {
  showPrepareErrorAlert();
  setStartCaption(text(startStr));
  resetAllValueLabelDisplay(text(noDataStr));
  env_.defaults->set(DefaultsKeys::isTasking, false);
  settingsButton_->setEnabled(true);
  showAnimationImage(QStringLiteral("icon_speed_progress_1"));
  setupStartButtonImage(false);
  isSpeedTesting_ = false;
  saveReportsButton_->hide();
  env_.center->post(NotificationName::diskChanged);
  env_.center->post(NotificationName::sideBarRemoveMaskView);
}

// ---- progress and live values (on the main queue) ----------------------------------------

void SpeedTestViewController::setSpeedTestProgress(double progress) {
  // Progress that arrives after a failure must not overwrite the idle caption and picture.
  if (isErrorOccurred_) return;
  // Drops repeated and backward values; written as a negation, it also drops a NaN, for which
  // every comparison is false.
  if (!(progress > lastProgress_)) return;
  lastProgress_ = progress;
  if (!isSpeedTesting_) return;
  // The caption cuts the fraction off while the picture rounds: 42.9 shows "42%" with frame 9.
  setStartCaption(QStringLiteral("%1%").arg(static_cast<long long>(progress)));
  showAnimationImage(SpeedTestModel::getAnimationImageName(progress));
}

void SpeedTestViewController::setBottomProgressViewRealTimeResult(const std::optional<DiskPerfRealTimeReulst>& record) {
  // isTasking is cleared on stop, failure and completion, so live records still under way at that
  // time are dropped here.
  if (!record || !env_.defaults->get(DefaultsKeys::isTasking)) return;
  const int step = record->iCurStep;
  if (step < 1 || step > 4) return;
  // Once a later step has reported, records of an earlier one are ignored: after step 3, a late
  // record of step 2 changes nothing, while further records of step 3 pass.
  if (diskPerfDetectType_ > uint32_t(step)) return;
  diskPerfDetectType_ = uint32_t(step);
  const QString values[] = {QString::fromStdString(record->strSpeed), QString::fromStdString(record->strIops),
                            QString::fromStdString(record->strDelay)};
  // The Metric values serve as indexes into `values`, so both must keep the order speed, io,
  // delay.
  for (int m = speed; m <= delay; ++m)
    showCell(step, Metric(m), values[m], SpeedTestModel::getMetricRadio(values[m]));
}

// ---- final results -------------------------------------------------------------------

void SpeedTestViewController::setBottomProgressViewLastResult(const std::optional<DiskPerfResult>& result) {
  if (!result || !env_.defaults->get(DefaultsKeys::isTasking)) return;
  // Tested before the values and the step are looked at, so a negative code ends the run at
  // whichever step it occurs.
  if (result->iRetCode < 0) {
    lastResultFailed(*result);
    return;
  }
  if (result->dIops == 0.0 || result->dSpeed == 0.0) return;
  const std::array<QString, 3> texts{QString::asprintf("%.2f", result->dSpeed), QString::asprintf("%.2f", result->dIops),
                                     QString::asprintf("%.2f", result->dDelay)};
  lastResultSucceeded(*result, texts);
}

void SpeedTestViewController::lastResultSucceeded(const DiskPerfResult& result, const std::array<QString, 3>& texts) {
  const int step = result.iStepType;
  if (step < 1 || step > 4 || diskPerfDetectType_ > uint32_t(step)) return;
  diskPerfDetectType_ = uint32_t(step);
  for (int m = speed; m <= delay; ++m) showCell(step, Metric(m), texts[size_t(m)], std::nullopt);
  // Steps 1 to 3 only fill their cells; the result of step 4 ends the run and unlocks the page.
  if (step != 4) return;
  // The user may still be looking at the stop question when the test completes, and by then it has
  // no run left to stop.
  if (isStopSpeedAlertVCShowed_) post([](SpeedTestViewController& page) { page.dismissStopSheet(); });
  saveReportsButton_->show();
  env_.center->post(NotificationName::diskChanged);
  env_.center->post(NotificationName::sideBarRemoveMaskView);
  env_.defaults->set(DefaultsKeys::isTasking, false);
  settingsButton_->setEnabled(true);
  setStartCaption(text(startStr));
  setupStartButtonImage(false);
  isSpeedTesting_ = false;
  // Comes after the cells were written, because sendInfo reads the reported scores back from the
  // shown texts.
  sendInfo("completed");
}

void SpeedTestViewController::lastResultFailed(const DiskPerfResult& result) {
  isSpeedTesting_ = false;
  // This flag blocks late progress, and clearing isTasking below blocks late live and final
  // values, so the idle display set here stays.
  isErrorOccurred_ = true;
  env_.defaults->set(DefaultsKeys::isTasking, false);
  settingsButton_->setEnabled(true);
  valueLabelDisplay(text(noDataStr));
  setStartCaption(text(startStr));
  showAnimationImage(QStringLiteral("icon_speed_progress_1"));
  setupStartButtonImage(false);
  saveReportsButton_->hide();
  env_.center->post(NotificationName::diskChanged);
  env_.center->post(NotificationName::sideBarRemoveMaskView);
  showSpeedTestErrorAlert(result.iRetCode);
  sendInfo("failed");
}

// ---- stop ----------------------------------------------------------------------------

void SpeedTestViewController::showStopSpeedTestAlert() {
  auto* sheet = instantiateSheet<AlertViewController>("Alert");
  if (!sheet) return;
  // The sheet's handler may run after the page is gone, hence the guarded pointer.
  QPointer<SpeedTestViewController> self(this);
  sheet->configure({warningImage(), text("Warning"), text("Are you sure stop speed test"), text("Yes"), text("Cancel")},
                   [self](AlertViewController::ButtonType button) {
                     if (!self) return;
                     if (button == AlertViewController::ButtonType::sure) {
                       // The sheet stays open after "Yes"; stopFinished dismisses it when the
                       // engine reports the stop.
                       self->stopConfirmed();
                       return;
                     }
                     // Any other answer lets the test go on: only the sheet goes, and a usage
                     // report is sent.
                     self->dismissStopSheet();
                     self->sendInfo("cannceled");
                   });
  // Kept so that the end of the test, a failure or a finished stop can dismiss the sheet later.
  stopSpeedAlertVC_ = sheet;
  env_.presenter->present(sheet, this);
  isStopSpeedAlertVCShowed_ = true;
}

void SpeedTestViewController::stopConfirmed() {
  std::shared_ptr<Guard> guard = guard_;
  // Set before the stop is queued, so the engine's answer finds its receiver.
  diskCore_->setPStopSpeedTestCallBack(
      [guard](bool) { onMain(guard, [](SpeedTestViewController& page) { page.stopFinished(); }); });
  onEngine([](DiskPerfCore& core) { core.stopDiskPerfDetect(); });
  // The page goes idle at once, without waiting for the engine; with isTasking cleared, results
  // that still arrive are ignored. The sidebar mask stays until stopFinished, as the engine may
  // still be working.
  valueLabelDisplay(text(noDataStr));
  setStartCaption(text(startStr));
  setupStartButtonImage(false);
  isSpeedTesting_ = false;
  saveReportsButton_->hide();
  env_.defaults->set(DefaultsKeys::isTasking, false);
  settingsButton_->setEnabled(true);
  post([](SpeedTestViewController& page) {
    AlertViewController* sheet = page.stopSpeedAlertVC_;
    // The sheet may have been dismissed before this posted step runs; then there is no button to
    // cover.
    if (!sheet || !page.isStopSpeedAlertVCShowed_) return;
    TaskStopAnimationView* overlay = page.taskStopAnimationView_;
    // As a child of the button the overlay would be deleted along with the sheet, so stopFinished
    // and dismissStopSheet move it back to the page first.
    overlay->setParent(sheet->sureButton());
    overlay->setGeometry(sheet->sureButton()->rect());
    overlay->setCustomTitle(page.text("Abort"));
    // Needed even if the overlay was visible before, because setParent hides a widget.
    overlay->show();
    overlay->raise();
    overlay->startAnimation();
    // With both buttons disabled the stop cannot be confirmed twice or cancelled while the engine
    // winds down.
    sheet->sureButton()->setEnabled(false);
    sheet->cancelButton()->setEnabled(false);
  });
}

void SpeedTestViewController::stopFinished() {
  // The overlay comes back to the page before the sheet goes with its buttons.
  taskStopAnimationView_->stopAnimation();
  taskStopAnimationView_->hide();
  taskStopAnimationView_->setParent(this);
  dismissStopSheet();
  env_.center->post(NotificationName::diskChanged);
  // The counterpart of the mask that stopConfirmed left in place.
  env_.center->post(NotificationName::sideBarRemoveMaskView);
}

void SpeedTestViewController::dismissStopSheet() {
  if (stopSpeedAlertVC_) {
    // Covers a sheet that goes while the overlay still sits on its button. After stopFinished the
    // parent is already the page and this block is skipped.
    if (taskStopAnimationView_->parentWidget() != this) {
      taskStopAnimationView_->stopAnimation();
      taskStopAnimationView_->hide();
      taskStopAnimationView_->setParent(this);
    }
    env_.presenter->dismiss(stopSpeedAlertVC_);
  }
  // Cleared even when no sheet is left, so the flag cannot outlast it.
  isStopSpeedAlertVCShowed_ = false;
}

// Lifts the application-wide part of a run, the isTasking flag and the sidebar mask; the page's
// captions and buttons are left as they are.
void SpeedTestViewController::freeApplication() {
  isSpeedTesting_ = false;
  env_.defaults->set(DefaultsKeys::isTasking, false);
  env_.center->post(NotificationName::diskChanged);
  env_.center->post(NotificationName::sideBarRemoveMaskView);
}

// ---- failure alerts --------------------------------------------------------------------

void SpeedTestViewController::showSpeedTestErrorAlert(int64_t errorCode) {
  // Posted ahead of the error sheet's own step, so that the stop question is not left beneath it.
  if (isStopSpeedAlertVCShowed_) post([](SpeedTestViewController& page) { page.dismissStopSheet(); });
  // The buffer behind qPrintable lives until the end of this statement, which covers the call to
  // text().
  showErrorSheet(text(qPrintable(MessageInfo::getSpeedTestErrorInfoDetailMessage(errorCode))));
}

void SpeedTestViewController::showPrepareErrorAlert() { showErrorSheet(text("Prepare failed")); }

void SpeedTestViewController::showSaveReportsErrorAlert() {
  showErrorSheet(text("The error occurred while save reports"));
}

void SpeedTestViewController::showErrorSheet(const QString& description) {
  post([description](SpeedTestViewController& page) {
    auto* sheet = instantiateSheet<ErrorAlertViewController>("ErrorAlert");
    if (!sheet) return;
    // The OK handler captures the presenter and not the page, so the sheet can be closed even
    // after the page is gone.
    SheetPresenter* presenter = page.env_.presenter;
    sheet->configure({warningImage(), page.text("Error occurred"), description, page.text("OK")},
                     [presenter, sheet] { presenter->dismiss(sheet); });
    presenter->present(sheet, &page);
  });
}

// ---- the report ----------------------------------------------------------------------

void SpeedTestViewController::settingsButtonClicked() {
  // A function supplied by the environment replaces the built-in settings window entirely.
  if (env_.showSettings) {
    env_.showSettings(this);
    return;
  }
  testModelSettingWindowController()->showAtCenter();
}

TestModelSettingWindowController* SpeedTestViewController::testModelSettingWindowController() {
  // Created on first use and then kept, so reopening the settings shows the same window. The
  // window works on the page's Defaults and notification center by reference, so both must outlive
  // it.
  if (!settingsWindow_)
    settingsWindow_ = std::make_unique<TestModelSettingWindowController>(
        new TestModelSettingViewController(*env_.defaults, *env_.center));
  return settingsWindow_.get();
}

void SpeedTestViewController::saveReportsButtonClicked() {
  HomeInfo::sendInfo("DizaReri", "Click_SaveResult", "");
  saveReports();
}

void SpeedTestViewController::saveReports() {
  QWidget* win = window();
  if (!win) return;
  QPointer<SpeedTestViewController> self(this);
  const auto done = [self](std::optional<QString> folder) {
    // A cancelled choice, an empty path and a page that is gone all end here without saving.
    if (self && folder && !folder->isEmpty()) self->saveToFolder(*folder);
  };
  if (env_.chooseFolder) {
    env_.chooseFolder(win, done);
    return;
  }
  auto* dialog = new QFileDialog(win);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // The dialog has no other owner that frees it after use; it deletes itself once closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Using the page as context disconnects the handler when the page is destroyed.
  connect(dialog, &QFileDialog::finished, this, [dialog, done](int result) {
    if (result != QDialog::Accepted) {
      std::puts("Selection cancelled.");
      return;
    }
    const QStringList chosen = dialog->selectedFiles();
    done(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.front()));
  });
  // open() returns at once, unlike exec(), so everything after the choice has to happen in the
  // finished handler.
  dialog->open();
}

void SpeedTestViewController::saveToFolder(const QString& folder) {
  // Chosen now and copied into the queued work, so opening the report needs nothing from the page
  // later.
  const std::function<void(const QString&)> open =
      env_.openFile ? env_.openFile : [](const QString& path) { Application::openFile(path); };
  std::shared_ptr<Guard> guard = guard_;
  onEngine([guard, open, folder = folder.toStdString()](DiskPerfCore& core) {
    // The two outcomes take separate ways: this callback opens the report once it is written,
    // while the alert depends on the return value of the call.
    const bool written = core.saveDiskPerfReprot(folder, [guard, open](const DiskPerfReportsSaveResult& r) {
      if (!r.bReuslt) return;
      onMain(guard, [open, path = QString::fromStdString(r.strReportFilePath)](SpeedTestViewController&) { open(path); });
    });
    if (!written) onMain(guard, [](SpeedTestViewController& page) { page.showSaveReportsErrorAlert(); });
  });
}

// ---- usage reports ---------------------------------------------------------------------

void SpeedTestViewController::sendInfo(const std::string& result) {
  // UTC on both ends keeps a time zone or daylight saving change out of the difference; 12340 ms
  // become 12.34 seconds.
  const double seconds = double(startTime_.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
  const std::string driver =
      currentVolumeEntry_ ? currentVolumeEntry_->diskIdentifier.value_or(std::string()) : std::string();
  std::string driverType;
  // The environment may have no device module function, the function may return null, and the disk
  // may be unknown; in each case the type is reported as empty.
  if (std::shared_ptr<DeviceModule> device = env_.deviceModule ? env_.deviceModule() : nullptr)
    if (std::optional<UIDiskEntry> disk = device->getDiskEntryByChildVolumeId(driver))
      driverType = disk->busProtocol.value_or(std::string());
  SpeedTestModel::ScoreTexts scores;
  // Reports the texts as the page shows them, so a cell without a value sends its caption. Rows
  // and columns must keep the ScoreTexts order: step first, then speed, io, delay.
  for (size_t s = 0; s < 4; ++s)
    for (size_t m = 0; m < 3; ++m) scores[s][m] = cells_[s][m].text->stringValue();
  HomeInfo::sendInfo("DizaReri", "Result_DizaReri",
                     SpeedTestModel::resultReportAttribute(driver, driverType, result, seconds, scores));
}
