/*
 * Runs one clone and shows its progress until it ends. The parameters arrive by notification, are
 * stored, and lead to startClone, which installs a progress callback and starts the task. The
 * callback may run off the main thread, so it touches widgets only through postToMain, where
 * showProgress, successEnd or failureEnd take over. Both ends jump to their result step first and
 * post the result after a delay. A flag shared by the callback and startClone lets just one of
 * them end the run.
 */
#include "ViewController/Main/Bottom/Clone/Child/VC/CloningDiskViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QTextStream>

#include <cmath>

#include "Shared/AnimationNames.h"
#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "Kit/AnimationView.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "Kit/Layer.h"
#include "Kit/QtMainQueue.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/InfoLogModule/CloneInfo.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Tools/ByteFormat.h"
#include "Tools/MessageInfo.h"
#include "Tools/TextHelper.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

using namespace AppConstants;

namespace {

constexpr int kMargin = 40;
constexpr int kAnimationSide = 220;

// What one run's progress callback keeps.
struct Run {
  // Set by whoever ends the run first. It is atomic because the callback and the main thread may
  // both try; exchange(true) returns false to the first one only.
  std::atomic<bool> finished{false};
  TwkCoreService service;
};

}  // namespace

CloningDiskViewController::CloningDiskViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : CloneStepViewController(env, parent),
      cloningAnimationName_(QString::fromLatin1(AnimationName::cloningOSAnimation)),
      taskStopAnimationView_(new TaskStopAnimationView),
      titleLabel_(new QLabel(this)),
      subTitleLabel_(new QLabel(this)),
      progress1Label_(new QLabel(this)),
      progress2Label_(new QLabel(this)),
      progress3Label_(new QLabel(this)),
      progressArrow1_(new QLabel(QStringLiteral("›"), this)),
      progressArrow2_(new QLabel(QStringLiteral("›"), this)),
      animationBgView_(new QWidget(this)),
      messageLabel_(new QLabel(this)),
      precentLabel_(new QLabel(this)),
      progressView_(new CustomProgressView(this)),
      tipsBgView_(new vc::kit::View(this)),
      infoImageView_(new vc::kit::ImageView(tipsBgView_)),
      tipsLabel_(new QLabel(tipsBgView_)),
      shutDownButton_(new QCheckBox(this)),
      abortButton_(new HighLightButton(this)) {
  // The stop animation is created without a parent; it is owned by this screen from here on and
  // stays hidden until an abort is confirmed.
  taskStopAnimationView_->setParent(this);
  taskStopAnimationView_->hide();
  CloneLook::styleLabel(titleLabel_, sfProBoldFont(28), blackColorHex);
  CloneLook::styleLabel(subTitleLabel_, sfProFont(14), grayColorHex);
  subTitleLabel_->setTextFormat(Qt::PlainText);
  CloneLook::styleLabel(progress1Label_, sfProFont(12), grayColorHex);
  CloneLook::styleLabel(progress2Label_, sfProFont(12), blackColorHex);
  CloneLook::styleLabel(progress3Label_, sfProFont(12), grayColorHex);
  for (QLabel* a : {progressArrow1_, progressArrow2_}) CloneLook::styleLabel(a, sfProFont(14), grayColorHex);
  CloneLook::styleLabel(messageLabel_, sfProFont(13), blackColorHex);
  CloneLook::styleLabel(precentLabel_, sfProFont(13), grayColorHex);
  precentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  CloneLook::styleProgress(progressView_);
  vc::kit::Layer::of(tipsBgView_).setBackgroundColor(CloneLook::hex("#E9F5FF"));
  vc::kit::Layer::of(tipsBgView_).setCornerRadius(radius6);
  infoImageView_->setImage(CloneLook::sign(normalBlueBgHex, QLatin1Char('i')));
  CloneLook::styleLabel(tipsLabel_, sfProFont(13), "#057AFF");
  shutDownButton_->setFont(sfProFont(13));
  shutDownButton_->setFocusPolicy(Qt::NoFocus);
  // Uses `clicked`, which Qt emits for the user's click but not for setChecked. Resetting the box
  // in code therefore sends no switch information.
  connect(shutDownButton_, &QCheckBox::clicked, this, [this] { shutDownButtonClicked(); });
  CloneLook::stylePrimary(abortButton_, sfProBoldFont(13), QStringLiteral("Abort"));
  connect(abortButton_, &HighLightButton::clicked, this, [this] { abortButtonClicked(); });
  // viewDidLoad
  shutDownButton_->setChecked(false);
  // The stored wish to shut down is reset together with the box, so a choice from an earlier run
  // does not carry over.
  env_.defaults->set(DefaultsKeys::shutDownAfterCloneProcessCompleted, false);
  resize(940, 720);
}

CloningDiskViewController::~CloningDiskViewController() = default;

void CloningDiskViewController::resizeEvent(QResizeEvent*) { layoutParts(); }

// Places everything from the current size. At 940 by 720, w is 860, the bar is 560 wide and starts
// at 190, and barTop is 170 + 220 + 56 = 446. The check box and the abort button are measured from
// the lower edge instead, at 570 and 624.
void CloningDiskViewController::layoutParts() {
  const int w = width() - 2 * kMargin;
  titleLabel_->setGeometry(kMargin, 44, w, 38);
  subTitleLabel_->setGeometry(kMargin, 88, w, 20);
  CloneLook::layoutStepRow({progress1Label_, progressArrow1_, progress2Label_, progressArrow2_, progress3Label_},
                          kMargin, 122);
  animationBgView_->setGeometry((width() - kAnimationSide) / 2, 170, kAnimationSide, kAnimationSide);
  if (animation_) animation_->setGeometry(animationBgView_->rect());
  const int barTop = 170 + kAnimationSide + 56;
  // The bar stops growing at 560 and is centred; in a narrow window it shrinks to the width
  // between the margins.
  const int barWidth = std::min(w, 560);
  const int barLeft = (width() - barWidth) / 2;
  // The message and the percentage share one row above the bar: the last 60 points belong to the
  // percentage, the rest to the message.
  messageLabel_->setGeometry(barLeft, barTop - 26, barWidth - 60, 20);
  precentLabel_->setGeometry(barLeft + barWidth - 60, barTop - 26, 60, 20);
  progressView_->setGeometry(barLeft, barTop, barWidth, 6);
  tipsBgView_->setGeometry(barLeft, barTop + 24, barWidth, 40);
  infoImageView_->setGeometry(12, 12, 16, 16);
  tipsLabel_->setGeometry(36, 0, barWidth - 48, 40);
  shutDownButton_->setGeometry(barLeft, height() - 150, barWidth, 24);
  abortButton_->setGeometry((width() - 140) / 2, height() - 96, 140, 32);
  // The stop animation follows the button's size only while it is the button's child, that is,
  // while it covers it.
  if (taskStopAnimationView_->parentWidget() == abortButton_) taskStopAnimationView_->setGeometry(abortButton_->rect());
}

// The message tables return the English text, which text() then translates. Each kind has its own
// step codes, so the kind must be known first.
QString CloningDiskViewController::firstStepText(CloneDiskType type) const {
  return type == CloneDiskType::os
             ? text(MessageInfo::getOSCloneStepDetailMessage(twk_TASKSTEPCODE_OSClONE::prepare).toUtf8().constData())
             : text(MessageInfo::getDiskCloneStepDetailMessage(twk_TASKSTEPCODE_DISKCLONE::prepare).toUtf8().constData());
}

void CloningDiskViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  observe(NotificationName::cloneDiskVCSendParamToCloningVC,
          [this](const vc::Notification& n) { cloneDiskVCSendParamToCloningVC(n); });
  // The handlers above are registered before this return, so a screen shown again during a run
  // still follows a change of language.
  if (env_.defaults->get(DefaultsKeys::isTasking)) return;  // a run goes on: keep what it shows
  progressView_->setProgress(0, false);
  precentLabel_->setText(QStringLiteral("%1%").arg(0.0, 0, 'f', 0));
  messageLabel_->setText(firstStepText(cloneDiskType_));
  shutDownButton_->setChecked(false);
  env_.defaults->set(DefaultsKeys::shutDownAfterCloneProcessCompleted, false);
  isShowTipsView(false);
}

void CloningDiskViewController::changeTextDisplay() {
  titleLabel_->setText(text("Clone Disk"));
  progress1Label_->setText(text("Select Disk"));
  progress2Label_->setText(text("Perform Cloning"));
  progress3Label_->setText(text("Done"));
  tipsLabel_->setText(text("Please do not lock the screen during system cloning"));
  abortButton_->setCustomTitle(text("Abort"));
  shutDownButton_->setText(text("Shut down your Mac when the operation is complete"));
  QPalette p = shutDownButton_->palette();
  p.setColor(QPalette::WindowText, CloneLook::hex(blackColorHex));
  shutDownButton_->setPalette(p);
  layoutParts();
}

// The strip and its two children are switched together.
void CloningDiskViewController::isShowTipsView(bool show) {
  tipsBgView_->setVisible(show);
  infoImageView_->setVisible(show);
  tipsLabel_->setVisible(show);
}

QString CloningDiskViewController::diskText(const UIDiskEntry& disk) {
  const FormattedBytes size = formatBytes(disk.diskSize);
  // Passing both texts to one arg() call fills them in a single pass, so a disk name that holds
  // "%2" is not taken for a placeholder. A disk without a name shows only its size in brackets.
  return QStringLiteral("%1 %2").arg(QString::fromStdString(disk.diskName.value_or(std::string())),
                                     QStringLiteral("(%1 %2)").arg(size.value, rawValue(size.unit)));
}

// Takes over the parameters of the set-up step and starts the run. The kind, the task id and both
// disks are required; without one of them nothing is stored or started.
void CloningDiskViewController::cloneDiskVCSendParamToCloningVC(const vc::Notification& notification) {
  const auto* type = notification.get<CloneDiskType>(UserInfoKey::cloneDiskTypeKey);
  const auto* id = notification.get<uint64_t>(UserInfoKey::taskIdKey);
  const auto* source = notification.get<UIDiskEntry>(UserInfoKey::sourceDiskEntryKey);
  const auto* target = notification.get<UIDiskEntry>(UserInfoKey::targetDiskEntryKey);
  if (!type || !id || !source || !target) return;
  const bool* sectorBySector = notification.get<bool>(UserInfoKey::sectorBySectorKey);
  taskId_ = *id;
  sourceDiskEntry_ = *source;
  targetDiskEntry_ = *target;
  QString subtitle = text("Cloning %@ to %@");
  // Each call replaces the first "%@" left, so the source has to go in before the target: "Cloning
  // %@ to %@" first becomes "Cloning A (500 GB) to %@", then the target fills the rest.
  subtitle.replace(subtitle.indexOf(QLatin1String("%@")), 2, diskText(*source));
  subtitle.replace(subtitle.indexOf(QLatin1String("%@")), 2, diskText(*target));
  subTitleLabel_->setText(subtitle);
  cloningAnimationName_ = QString::fromLatin1(AnimationName::forClone(*type));
  isShowTipsView(*type == CloneDiskType::os);
  messageLabel_->setText(firstStepText(*type));
  cloneDiskType_ = *type;
  // The copy mode is handed over as parameter 3, for a disk clone only; a system clone goes
  // straight to the start.
  if (*type == CloneDiskType::disk) {
    // Smart mode when the flag is missing.
    int64_t err = 0;
    if (!env_.taskModule->AddTaskParameter(3, TaskParam::Flag(sectorBySector && *sectorBySector), &err)) {
      // A refusal ends the run before it starts. If the module gave no code, kNotCurrentTask
      // stands in, so the failure step does not get 0 as its reason.
      failureEnd(err != 0 ? err : TaskModule::kNotCurrentTask, *type);
      return;
    }
  }
  startCloningAnimation();
  startClone(*type);
}

void CloningDiskViewController::startCloningAnimation() {
  // A view left from an earlier run is removed first, so two animations never lie on top of each
  // other; deleting null does nothing.
  delete animation_;
  animation_ = new vc::kit::AnimationView(cloningAnimationName_, animationBgView_);
  animation_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  animation_->setGeometry(animationBgView_->rect());
  animation_->show();
  // Without a loaded animation the area stays still and the clone goes on all the same.
  if (animation_->hasAnimation()) animation_->play();
}

void CloningDiskViewController::stopCloningAnimation() {
  delete animation_;
  animation_ = nullptr;
}

// Marks the application as busy, installs the callback and starts the task. The callback has to be
// in place before StartTask, or early reports would be lost.
void CloningDiskViewController::startClone(CloneDiskType type) {
  // Shared with the callback, so the flag and the sleep service outlive this function for as long
  // as the callback is kept.
  auto run = std::make_shared<Run>();
  run->service.preventSystemSleep();
  env_.center->post(NotificationName::sideBarAddMaskView);
  // viewWillAppear reads this flag and then leaves the progress on show untouched.
  env_.defaults->set(DefaultsKeys::isTasking, true);
  env_.defaults->set(DefaultsKeys::taskingName, QString::fromLatin1(type == CloneDiskType::os ? "OS Clone" : "Disk Clone"));
  QPointer<CloningDiskViewController> self(this);
  // The environment is copied so that the rescan works without this screen, even if it is
  // destroyed while the clone is running.
  const CloneScreenEnvironment env = env_;
  auto rescan = [env] {
    std::shared_ptr<DeviceModule> device = env.deviceModule();
    if (device) env.fetcher->updateSidebarData(device->GetAllDiskInfoResume());
    else env.fetcher->updateSidebarData(std::nullopt);
  };
  // The id is captured by value, so reports are compared with the task of this run even if taskId_
  // changes later.
  const uint64_t id = taskId_;
  env_.taskModule->setPgCallback([self, type, run, rescan, id](TASK_PROGRESSTYPE, uint64_t taskId, int64_t value,
                                                               uint32_t code) {
    if (taskId != id) return;  // another task's report
    QTextStream(stdout) << "progressValue == " << value << "\n";
    if (value < 0) {
      // Negative values are failures. Only the first end counts, so a repeated failure, or one
      // after the success, does not jump again or release the sleep lock twice.
      if (run->finished.exchange(true)) return;
      rescan();
      vc::kit::postToMain(self.data(), [self, value, type] {
        // The QPointer is tested again on the main thread, since the screen may have been
        // destroyed between the post and this call.
        if (self) self->failureEnd(value, type);
      });
      run->service.recoverSystemSleep();
      return;
    }
    // Posted for 100 as well, ahead of the success below, so the bar is filled before the screen
    // changes.
    vc::kit::postToMain(self.data(), [self, value, code, type] {
      if (self) self->showProgress(value, code, type);
    });
    if (value == 100 && !run->finished.exchange(true)) {
      rescan();
      vc::kit::postToMain(self.data(), [self, type] {
        if (self) self->successEnd(type);
      });
      run->service.recoverSystemSleep();
    }
  });
  // The flag is tried only when StartTask returns false. If the callback has already reported an
  // end, it is taken and this branch stays out, so the failure is shown once.
  if (!env_.taskModule->StartTask(taskId_) && !run->finished.exchange(true)) {
    // Nothing will report: end here with the task module's reason.
    run->service.recoverSystemSleep();
    failureEnd(TaskModule::kNotCurrentTask, type);
  }
}

void CloningDiskViewController::showProgress(int64_t value, uint32_t code, CloneDiskType type) {
  progressView_->setProgress(double(value) / 100, false);
  precentLabel_->setText(QStringLiteral("%1%").arg(double(value), 0, 'f', 0));
  // Code 0 names no step, so the message of the last known step stays.
  if (code == 0) return;
  // The same number is read through a different enum for each kind, so `type` has to be the kind
  // of the running task.
  stepDetailMessage_ = type == CloneDiskType::os
                           ? MessageInfo::getOSCloneStepDetailMessage(twk_TASKSTEPCODE_OSClONE(int32_t(code)))
                           : MessageInfo::getDiskCloneStepDetailMessage(twk_TASKSTEPCODE_DISKCLONE(int32_t(code)));
  messageLabel_->setText(env_.text(stepDetailMessage_));
}

void CloningDiskViewController::successEnd(CloneDiskType type) {
  stopCloningAnimation();
  env_.center->post(NotificationName::diskCloneJumpVC, {{UserInfoKey::fromIndex, CloneDiskStepType::cloningDiskVC},
                                                        {UserInfoKey::toIndex, CloneDiskStepType::cloneDiskSuccessVC}});
  vc::UserInfo info{{UserInfoKey::cloneDiskTypeKey, type}};
  if (sourceDiskEntry_) info[UserInfoKey::sourceDiskEntryKey] = *sourceDiskEntry_;
  if (targetDiskEntry_) info[UserInfoKey::targetDiskEntryKey] = *targetDiskEntry_;
  // The delayed post holds its own copies of the centre pointer and the info, so it reads no
  // member of this screen when it fires.
  vc::NotificationCenter* center = env_.center;
  // The delay gives the jump time to show the success step, which observes only once it is shown.
  env_.scheduler->after(vc::kit::Ms(kEndDelayMs), this,
                        [center, info] { center->post(NotificationName::diskCloneSuccessed, info); });
  // The task gives its disks back only after the end, so they can be picked again for another
  // clone.
  env_.taskModule->RemoveTaskParameterById(taskId_, "");
  env_.taskModule->SendEndInfo(true, "");
}

// Reached from three places: a refused copy mode, a task that did not start, and a negative report
// from the callback. It therefore has to cope with animations that were never started.
void CloningDiskViewController::failureEnd(int64_t value, CloneDiskType type) {
  stopTaskStopAnimation();
  stopCloningAnimation();
  env_.center->post(NotificationName::diskCloneJumpVC, {{UserInfoKey::fromIndex, CloneDiskStepType::cloningDiskVC},
                                                        {UserInfoKey::toIndex, CloneDiskStepType::cloneDiskFailedVC}});
  vc::NotificationCenter* center = env_.center;
  vc::UserInfo info{{UserInfoKey::cloneDiskFailedReasonKey, value}, {UserInfoKey::cloneDiskTypeKey, type}};
  // What the engine's failure names, recorded before the failure was reported.
  const std::string detail = env_.taskModule->GetTaskFailureReason(taskId_);
  if (!detail.empty()) info[UserInfoKey::cloneDiskFailedDetailKey] = QString::fromStdString(detail);
  env_.scheduler->after(vc::kit::Ms(kEndDelayMs), this,
                        [center, info] { center->post(NotificationName::diskCloneFailed, info); });
  env_.taskModule->RemoveTaskParameterById(taskId_, "");
}

void CloningDiskViewController::shutDownButtonClicked() {
  const bool on = shutDownButton_->isChecked();
  env_.defaults->set(DefaultsKeys::shutDownAfterCloneProcessCompleted, on);
  CloneInfo::sendClickSwitchPowerOffInfo(on);
}

void CloningDiskViewController::abortButtonClicked() {
  QTextStream(stdout) << "abortButtonClicked\n";
  showAlert();
}

void CloningDiskViewController::showAlert() {
  // Only one confirmation at a time; the clone keeps running while the question is open.
  if (alert_) return;
  auto* alert = new AlertViewController;
  QPointer<AlertViewController> sheet(alert);
  alert->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(96, 96)), text("Warning"),
                    text("Do you want to abort it"), text("Yes"), text("No")},
                   [this, sheet](AlertViewController::ButtonType button) {
                     if (!sheet) return;
                     env_.presenter->dismiss(sheet.data());
                     // "No" just closes the sheet. The clone may also have ended in the meantime,
                     // so `sheet` is tested before it is used.
                     if (button != AlertViewController::ButtonType::sure) return;
                     // The button is covered before the stop is requested, and this handler does
                     // not leave the screen itself: the step changes when the run reports its end.
                     startTaskStopAnimation();
                     env_.taskModule->StopTask();
                   });
  alert_ = alert;
  env_.presenter->present(alert, this);
}

void CloningDiskViewController::startTaskStopAnimation() {
  // Covers the abort button, so that it is no longer in reach while the task is stopping.
  taskStopAnimationView_->cover(abortButton_, text("Abort"));
}

void CloningDiskViewController::stopTaskStopAnimation() {
  // Gives the view back to this screen, so layoutParts no longer sizes it to the button.
  // failureEnd calls this on every failure, whether or not an abort came first.
  taskStopAnimationView_->uncover(this);
  taskStopAnimationView_->hide();
}
