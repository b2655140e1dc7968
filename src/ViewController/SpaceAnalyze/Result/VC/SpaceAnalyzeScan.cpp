// The scan's life cycle: start, progress, cancel, completion, failure, close.

#include <QDateTime>
#include <QLabel>

#include <atomic>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/InfoLogModule/SpaceAnalysisInfo.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Tools/ConsoleLog.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetWindowController.h"
#include "ViewController/SpaceAnalyze/Error/SpaceAnalyzeErrorViewController.h"
#include "ViewController/SpaceAnalyze/Loading/SpaceAnalyzeLoadingViewController.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzePathControl.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeViewController.h"

// What a started scan keeps together. The progress block holds it on the
// scan's thread; `window` is read on the main thread only, so reports that
// arrive after the window has gone still end the scan's bookkeeping.
struct SpaceAnalyzeViewController::Scan {
  // Copied from the window's environment, so the progress block can end the task and lower the
  // counter without touching the window.
  TaskModule* tasks = nullptr;
  Defaults* defaults = nullptr;
  std::shared_ptr<SpaceAnalysisInfo> info;
  uint64_t capacity = 0;
  uint64_t used = 0;
  std::atomic<bool> completed{false};  // tested and set on the scan's thread
  QPointer<SpaceAnalyzeViewController> window;

  // Reads the count and writes it back in two steps, without a lock, so it must run on the main
  // thread. It undoes the one added in startSpaceAnalyze and must run once for a started scan.
  void lowerCounter() const {
    defaults->set(DefaultsKeys::spaceAnalyzingVCNum, defaults->get(DefaultsKeys::spaceAnalyzingVCNum) - 1);
  }
  static uint64_t now() { return uint64_t(QDateTime::currentSecsSinceEpoch()); }
  // The progress block, on the scan's thread. Each main-queue step holds the
  // record, which the task module may drop as soon as the task is released.
  static void report(std::shared_ptr<Scan> scan, uint64_t taskId, int64_t value, const char* text);
};

// Sorts a report by its value: below 0 it is an error code and ends the task, 100 finishes the
// scan, and the rest only move the progress bar. The record comes in by value, so it outlives the
// block that passed it.
void SpaceAnalyzeViewController::Scan::report(std::shared_ptr<Scan> scan, uint64_t taskId, int64_t value,
                                              const char* text) {
  QPointer<SpaceAnalyzeViewController> self = scan->window;  // dereferenced only on the main thread
  TaskModule* tasks = scan->tasks;
  if (value < 0) {
    vc::kit::postToApplication([scan, self, value] {
      // These two steps come before the window check, so the failed result is sent and the counter
      // lowered even when no window is left to show the error.
      if (scan->info) scan->info->sendResultAnalyze(scan->capacity, scan->used, false, "", now());
      scan->lowerCounter();
      if (self) self->scanFailed(value);
    });
    // A failed scan leaves no tree to browse, so the task is released here at once, after its
    // parameter.
    tasks->RemoveTaskParameterById(taskId, "");
    tasks->ReleaseTaskById(taskId);
    return;
  }
  // The posted step runs later, when the caller's buffer may be gone, so it carries its own
  // QString. A null text becomes an empty path, which scanProgressed skips.
  const QString path = text ? QString::fromUtf8(text) : QString();
  vc::kit::postToApplication([self, value, path] {
    if (self) self->scanProgressed(value, path);
  });
  // exchange returns the old flag, so the first 100 goes on and a repeated 100 stops here. Without
  // it a second 100 would lower the counter twice.
  if (value != 100 || scan->completed.exchange(true)) return;
  if (scan->info) scan->info->sendResultAnalyze(scan->capacity, scan->used, true, "", now());
  vc::kit::postToApplication([scan, self, taskId] {
    scan->lowerCounter();
    if (self) self->scanCompleted(taskId);
  });
  // Only the parameter goes. The task itself stays, because the folder requests still read the
  // scanned tree through its id until closeWindow releases it.
  tasks->RemoveTaskParameterById(taskId, "");
}

void SpaceAnalyzeViewController::setVolumeEntry(const std::optional<UIVolumeEntry>& entry) {
  const std::string mountPoint = entry ? entry->mountPoint.value_or(std::string()) : std::string();
  // Leaves before any state changes, so a missing entry or an empty mount point keeps what the
  // window shows.
  if (mountPoint.empty()) return;
  isExternal_ = entry->isExternal;
  // Must be set before the loading view is shown, since setMessageText reads the volume's name
  // from it.
  volumeEntry_ = entry;
  showSpaceAnalyzeLoadingView(*entry);
  const auto& special = SpaceAnalyzeTexts::specialSystemPaths();
  const QString mount = SpaceAnalyzeTexts::shownPath(QString::fromStdString(mountPoint));
  // A special mount such as /System/Volumes/Data stands as "/" in the path bar, while the loading
  // screen below still gets the mount path itself.
  pathControl_->setUrl(std::find(special.begin(), special.end(), mount) != special.end() ? QStringLiteral("/") : mount);
  refreshPathControlConstraint();
  if (loadingVC_) loadingVC_->setPath(mount);
  startSpaceAnalyze(*entry, mountPoint);
  if (loadingVC_) loadingVC_->cancelButtonOnClick = [this] { cancelClicked(); };
}

void SpaceAnalyzeViewController::startSpaceAnalyze(const UIVolumeEntry& entry, const std::string& mountPoint) {
  const std::string volume = entry.diskIdentifier.value_or(std::string());
  isSpaceAnalyzing_ = true;
  // Raised before the task can be refused, so each way out has to lower it: the refusal below does
  // so directly, a running scan through its last report.
  env_.defaults->set(DefaultsKeys::spaceAnalyzingVCNum, env_.defaults->get(DefaultsKeys::spaceAnalyzingVCNum) + 1);
  taskId_ = env_.tasks->CreateTask(kTaskType);
  errorCode_ = 0;
  int64_t code = 0;
  auto scan = std::make_shared<Scan>();
  scan->tasks = env_.tasks;
  scan->defaults = env_.defaults;
  scan->info = env_.tasks->GetSpaceAnalysisInfoById(taskId_);
  // A negative size counts as 0. Cast directly, -1 would turn into the largest 64-bit number.
  scan->capacity = uint64_t(std::max<int64_t>(entry.totalSize, 0));
  scan->used = uint64_t(std::max<int64_t>(entry.usedSize, 0));
  scan->window = this;
  // A refused parameter means the scan never starts and no report will come, so the error screen,
  // the flag and the counter are dealt with on the spot.
  if (!env_.tasks->AddTaskParameterById(kParamType, taskId_, mountPoint, volume, &code)) {
    errorCode_ = code;
    showSpaceAnalyzeErrorView(errorCode_);
    removeSpaceAnalyzeLoadingView();
    isShowPathControl(false);
    isSpaceAnalyzing_ = false;
    scan->lowerCounter();
    return;
  }
  scan_ = scan;
  // The block owns the scan record; the task module drops the block with the task.
  env_.tasks->SetPgCallbackById(taskId_, [scan](TASK_PROGRESSTYPE, uint64_t id, int64_t value, uint32_t,
                                                const char* text) { Scan::report(scan, id, value, text); });
  // Both the function and the module it returns may be empty. The disk id is then an empty string
  // and the scan starts all the same.
  const std::shared_ptr<DeviceModule> device = env_.deviceModule ? env_.deviceModule() : nullptr;
  const std::string disk = device ? device->GetDiskIdById(0, volume).value_or(std::string()) : std::string();
  if (scan->info) scan->info->sendClickStartSpaceAnalyze(disk, mountPoint, Scan::now());
  // Started last, because reports may arrive from then on and the callback must already be in
  // place.
  env_.tasks->StartTaskById(taskId_);
}

void SpaceAnalyzeViewController::scanProgressed(int64_t value, const QString& path) {
  if (!loadingVC_) return;
  // The bar takes a fraction and the label a whole number: 37 gives 0.37 and "37%". At 100 the
  // last scanned path stays on the screen.
  loadingVC_->progressView()->setProgress(double(value) / 100.0, false);
  loadingVC_->precentLabel()->setText(QString::number(value) + QLatin1Char('%'));
  if (value != 100 && !path.isEmpty()) loadingVC_->setPath(SpaceAnalyzeTexts::shownPath(path));
}

void SpaceAnalyzeViewController::scanFailed(int64_t value) {
  errorCode_ = value;
  // An aborted scan ends here too, so the stop animation is taken off the cancel button before the
  // loading screen is hidden.
  stopTaskStopAnimation();
  showSpaceAnalyzeErrorView(errorCode_);
  removeSpaceAnalyzeLoadingView();
  // removeSpaceAnalyzeLoadingView has just shown the path bar again, so it must be hidden after
  // that call, not before.
  isShowPathControl(false);
  isSpaceAnalyzing_ = false;
}

void SpaceAnalyzeViewController::scanCompleted(uint64_t taskId) {
  getDirInfo(taskId, 0, 0, 0, 0);
  // Saves the root request, which languageChanged repeats to refresh the texts.
  saveGetDirInfoParam(0, 0, 0);
  isSpaceAnalyzing_ = false;
}

void SpaceAnalyzeViewController::showSpaceAnalyzeLoadingView(const UIVolumeEntry& entry) {
  isShowPathControl(false);
  if (!loadingVC_) loadingVC_ = new SpaceAnalyzeLoadingViewController(entry.isExternal, this);
  loadingVC_->subTitleLabel()->setText(QString::fromStdString(entry.parentName.value_or(std::string())));
  setMessageText();
  if (!loadingVC_->isHidden()) return;  // already shown: the animation goes on
  loadingVC_->setGeometry(0, int(kTopMargin), width(), height() - int(kTopMargin));
  loadingVC_->show();
  loadingVC_->raise();
  loadingVC_->startAnimation(entry.isExternal);
}

void SpaceAnalyzeViewController::removeSpaceAnalyzeLoadingView() {
  isShowPathControl(true);
  if (!loadingVC_ || loadingVC_->isHidden()) return;
  loadingVC_->stopAnimation();
  loadingVC_->hide();
}

void SpaceAnalyzeViewController::showSpaceAnalyzeErrorView(int64_t errorCode) {
  isShowPathControl(false);
  // An error screen that is already visible keeps its message; only its close handler is set
  // again.
  if (!errorVC_ || !errorVC_->isVisible()) {
    if (!errorVC_) errorVC_ = new SpaceAnalyzeErrorViewController(this);
    errorVC_->setErrorMessage(isExternal_, errorCode);
    errorVC_->setGeometry(0, int(kTopMargin), width(), height() - int(kTopMargin));
    errorVC_->show();
    errorVC_->raise();
  }
  errorVC_->closeButtonOnClick = [this] {
    ConsoleLog::info(QStringLiteral("ErrorVC closeButton Clicked"));
    closeWindow();
  };
}

void SpaceAnalyzeViewController::cancelClicked() {
  ConsoleLog::info(QStringLiteral("LoadingVC cancelButton clicked"));
  showCancelSpaceAnalyzeAlert([this](bool yes) {
    // The scan may have finished or failed while the question was open, and then there is nothing
    // left to stop.
    if (!yes || !isSpaceAnalyzing_) return;
    startTaskStopAnimation();
    env_.tasks->StopTaskById(taskId_);
  });
}

void SpaceAnalyzeViewController::showCancelSpaceAnalyzeAlert(std::function<void(bool)> completion) {
  if (env_.confirmAbort) return env_.confirmAbort(this, std::move(completion));
  auto* sheet = instantiateSheet<AlertViewController>(QStringLiteral("Alert"));
  // Without a sheet the completion is never called, which counts as no answer and lets the scan go
  // on.
  if (!sheet) return;
  QPointer<AlertViewController> held(sheet);
  sheet->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning")), localize("Warning"),
                    localize("Do you want to abort it"), localize("Yes"), localize("No")},
                   [held, completion](AlertViewController::ButtonType button) {
                     // The answer comes first and may close the window, and the sheet with it, so
                     // the guarded pointer is tested before the sheet is dismissed.
                     completion(button == AlertViewController::ButtonType::sure);
                     if (held) SheetPresenter::shared().dismiss(held);
                   });
  SheetPresenter::shared().present(sheet, this);
}

void SpaceAnalyzeViewController::startTaskStopAnimation() {
  if (!loadingVC_) return;
  HighLightButton* cancel = loadingVC_->cancelButton();
  // Laid over the cancel button at its full size. setParent hides a widget, so show has to follow.
  taskStopAnimationView_->setParent(cancel);
  taskStopAnimationView_->setGeometry(cancel->rect());
  taskStopAnimationView_->setCustomTitle(localize("Abort"));
  taskStopAnimationView_->show();
  taskStopAnimationView_->raise();
  taskStopAnimationView_->startAnimation();
}

void SpaceAnalyzeViewController::stopTaskStopAnimation() {
  taskStopAnimationView_->stopAnimation();
  taskStopAnimationView_->hide();
  // Taken back from the cancel button, so that it is not deleted along with the loading screen.
  taskStopAnimationView_->setParent(this);
}

void SpaceAnalyzeViewController::closeButtonClicked() {
  if (!isSpaceAnalyzing_) return closeWindow();
  showCancelSpaceAnalyzeAlert([this](bool yes) {
    if (!yes) return;
    isSpaceAnalyzing_ = false;
    // The scan's last report lowers the counter, also with the window gone.
    const uint64_t id = taskId_;
    TaskModule* tasks = env_.tasks;
    // Set before close, since the window asks closeApproved to learn whether it may go. The id and
    // the task module were copied because this object may not outlive the close.
    closeApproved_ = true;
    window()->close();
    tasks->StopTaskById(id);
  });
}

void SpaceAnalyzeViewController::closeWindow() {
  const uint64_t id = taskId_;
  TaskModule* tasks = env_.tasks;
  closeApproved_ = true;
  window()->close();
  tasks->StopTaskById(id);
  tasks->ReleaseTaskById(id);
}
