#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatConvertViewController.h"

#include <QCheckBox>
#include <QLabel>

#include <atomic>
#include <cstdio>

#include "Shared/AnimationNames.h"
#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "Extension/StringExtension.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "Kit/AnimationView.h"
#include "Kit/Bundle.h"
#include "Kit/Layer.h"
#include "LogicalLayer/InfoLogModule/Fat2ExfatInfo.h"
#include "LogicalLayer/TaskModule/Fat2ExFat/Fat2ExFat.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Tools/ByteFormat.h"
#include "Tools/MessageInfo.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;
using S = Fat2ExFatStepType;

namespace {

constexpr int kAnimationWidth = 240;
constexpr int kAnimationHeight = 160;
constexpr int kAnimationTop = 180;
constexpr int kBarWidth = 560;
constexpr int kPercentWidth = 60;
constexpr int kAbortWidth = 140;
constexpr int kAbortHeight = 32;

}  // namespace

// What one conversion's progress block and its start share with the screen.
struct Fat2ExFatConvertViewController::Run {
  TwkCoreService service;  // holds off system sleep until the end report
  std::atomic<bool> ended{false};
  std::atomic<bool> abortRequested{false};
};

Fat2ExFatConvertViewController::Fat2ExFatConvertViewController(QWidget* parent)
    : Fat2ExFatStepViewController(parent),
      titleLabel_(addLabel(sfProBoldFont(28), blackColorHex)),
      subTitleLabel_(addLabel(sfProFont(14), grayColorHex)),
      progress1Label_(addLabel(sfProFont(12), blackColorHex)),
      progressArrow_(addLabel(sfProFont(14), grayColorHex)),
      progress2Label_(addLabel(sfProFont(12), grayColorHex)),
      animationBgView_(new QWidget(this)),
      messageLabel_(addLabel(sfProFont(13), blackColorHex)),
      precentLabel_(addLabel(sfProFont(13), grayColorHex, Qt::AlignRight | Qt::AlignVCenter)),
      progressView_(new CustomProgressView(this)),
      shutDownButton_(new QCheckBox(this)),
      abortButton_(new HighLightButton(this)),
      taskStopAnimationView_(new TaskStopAnimationView(this)),
      gate_(std::make_shared<vc::kit::MainThreadGate<Fat2ExFatConvertViewController>>(this)) {
  taskStopAnimationView_->hide();
  progressArrow_->setText(QStringLiteral("›"));
  CloneLook::styleProgress(progressView_);
  shutDownButton_->setFont(sfProFont(13));
  shutDownButton_->setFocusPolicy(Qt::NoFocus);
  connect(shutDownButton_, &QCheckBox::clicked, this, [this] { shutDownButtonClicked(); });
  CloneLook::stylePrimary(abortButton_, sfProBoldFont(13), QStringLiteral("Abort"));
  connect(abortButton_, &HighLightButton::clicked, this, [this] { abortButtonClicked(); });
  shutDownButton_->setChecked(false);
  changeTextDisplay();
}

Fat2ExFatConvertViewController::~Fat2ExFatConvertViewController() { gate_->close(); }

void Fat2ExFatConvertViewController::resizeEvent(QResizeEvent*) { layoutParts(); }

void Fat2ExFatConvertViewController::layoutParts() {
  const int w = width() - 2 * kMargin;
  titleLabel_->setGeometry(kMargin, 44, w, 38);
  subTitleLabel_->setGeometry(kMargin, 88, w, 20);
  CloneLook::layoutStepRow({progress1Label_, progressArrow_, progress2Label_}, kMargin, 122);
  animationBgView_->setGeometry((width() - kAnimationWidth) / 2, kAnimationTop, kAnimationWidth, kAnimationHeight);
  if (animation_) animation_->setGeometry(animationBgView_->rect());
  const int barTop = kAnimationTop + kAnimationHeight + 64;
  const int barWidth = std::min(w, kBarWidth);
  const int barLeft = (width() - barWidth) / 2;
  messageLabel_->setGeometry(barLeft, barTop - 26, barWidth - kPercentWidth, 20);
  precentLabel_->setGeometry(barLeft + barWidth - kPercentWidth, barTop - 26, kPercentWidth, 20);
  progressView_->setGeometry(barLeft, barTop, barWidth, 6);
  shutDownButton_->setGeometry(barLeft, barTop + 30, barWidth, 24);
  abortButton_->setGeometry((width() - kAbortWidth) / 2, height() - 96, kAbortWidth, kAbortHeight);
  if (taskStopAnimationView_->parentWidget() == abortButton_) taskStopAnimationView_->setGeometry(abortButton_->rect());
}

void Fat2ExFatConvertViewController::changeTextDisplay() {
  progress1Label_->setText(text("Convert"));
  progress2Label_->setText(text("Done"));
  shutDownButton_->setText(text("Shut down your Mac when the operation is complete"));
  abortButton_->setCustomTitle(text("Abort"));
  if (volumeEntry_.diskIdentifier) setupTitleLabel(volumeEntry_);
  layoutParts();
}

void Fat2ExFatConvertViewController::viewWillAppear() {
  observe(NotificationName::diskEntranceSendParamToFat2ExFatVC,
          [this](const vc::Notification& n) { diskEntranceSendParamToFat2ExFatVC(n); });
  if (services_.defaults && services_.defaults->get(DefaultsKeys::isTasking)) return;  // a run goes on
  startAnimation();
  progressView_->setProgress(0, false);
  precentLabel_->setText(QStringLiteral("0%"));
  messageLabel_->setText(text(MessageInfo::getFat2ExFatStepDetailMessage(twk_TASKSTEPCODE_FAT2ExFat::prepare)));
  shutDownButton_->setChecked(false);
  if (services_.defaults) services_.defaults->set(DefaultsKeys::shutDownAfterFat2ExFatProcessCompleted, false);
}

void Fat2ExFatConvertViewController::setupTitleLabel(const UIVolumeEntry& volume) {
  const QString fileSystem = formatDiskFormat(QString::fromStdString(volume.filesystemName.value_or(std::string())));
  titleLabel_->setText(text("Convert %@ to ExFAT").replace(QStringLiteral("%@"), fileSystem));
  const FormattedBytes size = formatBytes(volume.totalSize);
  const QString kind = text(volume.isExternal ? "External Disk" : "Internal Disk");
  subTitleLabel_->setText(QStringLiteral("%1 (%2 %3, %4, %5, %6)")
                              .arg(QString::fromStdString(volume.volumeName.value_or(std::string())), size.value,
                                   rawValue(size.unit), fileSystem, kind,
                                   QString::fromStdString(volume.parentName.value_or(std::string()))));
}

void Fat2ExFatConvertViewController::diskEntranceSendParamToFat2ExFatVC(const vc::Notification& notification) {
  const auto* volume = notification.get<UIVolumeEntry>(UserInfoKey::volumeEntryKey);
  if (!volume) return;
  volumeEntry_ = *volume;
  setupTitleLabel(volumeEntry_);
  creatFat2ExFatTask();
}

void Fat2ExFatConvertViewController::creatFat2ExFatTask() {
  TaskModule* tasks = services_.taskModule;
  if (run_ || !tasks) return;  // one conversion at a time; the run is dropped at its end
  auto run = std::make_shared<Run>();
  run_ = run;
  taskId_ = 0;
  run->service.preventSystemSleep();
  if (services_.defaults) {
    services_.defaults->set(DefaultsKeys::isTasking, true);
    services_.defaults->set(DefaultsKeys::taskingName, QString::fromLatin1(kTaskingName));
  }
  if (services_.center) services_.center->post(NotificationName::sideBarAddMaskView);
  const std::string param = "/dev/" + volumeEntry_.diskIdentifier.value_or(std::string());
  auto pause = services_.pauseDevMonitor;
  auto rescan = services_.rescanDisks;
  auto gate = gate_;
  using Gate = vc::kit::MainThreadGate<Fat2ExFatConvertViewController>;
  // The monitor's pause waits about a second and the task's checks read the
  // device model: both off the main thread.
  runInBackground([tasks, param, pause, rescan, gate, run] {
    if (pause) pause();
    const uint64_t id = tasks->CreateTask(2);
    int64_t err = 0;
    if (!tasks->AddTaskParameter(4, TaskParam(param), &err)) {
      run->service.recoverSystemSleep();
      Gate::post(gate, [run, id, err](Fat2ExFatConvertViewController& s) { s.taskStarted(run, id, err); });
      return;
    }
    auto end = [rescan, gate, run, id](int64_t value) {
      if (run->ended.exchange(true)) return;
      // The disk list is read again before either end step is asked for.
      if (rescan) rescan();
      Gate::post(gate, [run, id, value](Fat2ExFatConvertViewController& s) { s.ended(run, id, value); });
      run->service.recoverSystemSleep();
    };
    tasks->setPgCallback([gate, end](TASK_PROGRESSTYPE, uint64_t, int64_t value, uint32_t code) {
      std::printf("progressValue == %lld\n", static_cast<long long>(value));
      if (value >= 0) Gate::post(gate, [value, code](Fat2ExFatConvertViewController& s) { s.showProgress(value, code); });
      if (value == 100 || value < 0) end(value);
    });
    // An Abort confirmed before the task existed stops it before it starts.
    if (run->abortRequested) tasks->StopTask();
    Gate::post(gate, [run, id](Fat2ExFatConvertViewController& s) { s.taskStarted(run, id, 0); });
    // A task that does not start never reports: the run ends here instead.
    if (!tasks->StartTask(id)) end(-static_cast<int64_t>(Fat2ExFat::kUnknown));
  });
}

bool Fat2ExFatConvertViewController::isDoneWithNote(int64_t value) {
  return value == -static_cast<int64_t>(Fat2ExFat::kRemountFailed) ||
         value == -static_cast<int64_t>(Fat2ExFat::kTypeChangeFailed);
}

void Fat2ExFatConvertViewController::taskStarted(const std::shared_ptr<Run>& run, uint64_t taskId,
                                                 int64_t refusedCode) {
  if (run != run_) return;  // a finished run's late word
  taskId_ = taskId;
  if (refusedCode == 0) return;
  run_.reset();
  // The volume was turned down: the failure step, and its code after it.
  jump(S::fat2ExFatConvertVC, S::fat2ExFatConvertFailedVC);
  vc::NotificationCenter* center = services_.center;
  const UIVolumeEntry volume = volumeEntry_;
  scheduler().after(kHandOverDelay, nullptr, [center, refusedCode, volume] {
    if (center)
      center->post(NotificationName::fat2ExFatFailed,
                   {{UserInfoKey::fat2ExFatFailedReasonKey, refusedCode}, {UserInfoKey::volumeEntryKey, volume}});
  });
}

void Fat2ExFatConvertViewController::ended(const std::shared_ptr<Run>& run, uint64_t taskId, int64_t value) {
  if (run != run_) return;
  // The run is over: the next Convert on this screen starts a new one.
  run_.reset();
  taskId_ = taskId;
  if (value == 100) successHandOver(0);
  else if (isDoneWithNote(value)) successHandOver(value);
  else failureHandOver(value);
}

void Fat2ExFatConvertViewController::showProgress(int64_t value, uint32_t code) {
  progressView_->setProgress(double(value) / 100, false);
  precentLabel_->setText(QString::asprintf("%.0f%%", double(value)));
  if (code == 0) return;
  messageLabel_->setText(text(MessageInfo::getFat2ExFatStepDetailMessage(twk_TASKSTEPCODE_FAT2ExFat(int32_t(code)))));
}

void Fat2ExFatConvertViewController::successHandOver(int64_t note) {
  stopTaskStopAnimation();
  stopAnimation();
  jump(S::fat2ExFatConvertVC, S::fat2ExFatConvertSuccessVC);
  vc::NotificationCenter* center = services_.center;
  TaskModule* tasks = services_.taskModule;
  const UIVolumeEntry volume = volumeEntry_;
  scheduler().after(kHandOverDelay, nullptr, [center, tasks, volume, note] {
    vc::UserInfo info{{UserInfoKey::volumeEntryKey, volume}};
    if (note) info[UserInfoKey::fat2ExFatNoteKey] = note;
    if (center) center->post(NotificationName::fat2ExFatSuccessed, info);
    if (tasks) tasks->SendEndInfo(true, "");
  });
  if (tasks) tasks->RemoveTaskParameterById(taskId_, "");
}

void Fat2ExFatConvertViewController::failureHandOver(int64_t value) {
  stopTaskStopAnimation();
  stopAnimation();
  jump(S::fat2ExFatConvertVC, S::fat2ExFatConvertFailedVC);
  vc::NotificationCenter* center = services_.center;
  const UIVolumeEntry volume = volumeEntry_;
  // What the converter found when it refused the volume, in its words.
  const std::string detail = services_.taskModule ? services_.taskModule->GetTaskFailureReason(taskId_) : std::string();
  scheduler().after(kHandOverDelay, nullptr, [center, value, volume, detail] {
    vc::UserInfo info{{UserInfoKey::fat2ExFatFailedReasonKey, value}, {UserInfoKey::volumeEntryKey, volume}};
    if (!detail.empty()) info[UserInfoKey::fat2ExFatFailedDetailKey] = QString::fromStdString(detail);
    if (center) center->post(NotificationName::fat2ExFatFailed, std::move(info));
  });
  if (services_.taskModule) services_.taskModule->RemoveTaskParameterById(taskId_, "");
}

void Fat2ExFatConvertViewController::shutDownButtonClicked() {
  const bool on = shutDownButton_->isChecked();
  if (services_.defaults) services_.defaults->set(DefaultsKeys::shutDownAfterFat2ExFatProcessCompleted, on);
  Fat2ExfatInfo::sendClickSwitchPowerOffInfo(on);
}

void Fat2ExFatConvertViewController::abortButtonClicked() {
  std::puts("abortButtonClicked");
  if (alert_ || !services_.presenter) return;
  auto* alert = new AlertViewController;
  QPointer<AlertViewController> sheet(alert);
  alert->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(96, 96)), text("Warning"),
                    text("Do you want to abort it"), text("Yes"), text("No")},
                   [this, sheet](AlertViewController::ButtonType button) {
                     if (!sheet) return;
                     services_.presenter->dismiss(sheet.data());
                     if (button != AlertViewController::ButtonType::sure || !run_ || run_->ended) return;
                     startTaskStopAnimation();
                     run_->abortRequested = true;
                     if (TaskModule* tasks = services_.taskModule) runInBackground([tasks] { tasks->StopTask(); });
                   });
  alert_ = alert;
  services_.presenter->present(alert, this);
}

void Fat2ExFatConvertViewController::startAnimation() {
  if (animation_) return;
  animation_ = new vc::kit::AnimationView(QString::fromLatin1(AnimationName::fat2ExFatAnimation), animationBgView_);
  animation_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  animation_->setGeometry(animationBgView_->rect());
  animation_->show();
  if (animation_->hasAnimation()) animation_->play();
}

void Fat2ExFatConvertViewController::stopAnimation() {
  delete animation_;
  animation_ = nullptr;
}

void Fat2ExFatConvertViewController::startTaskStopAnimation() {
  taskStopAnimationView_->cover(abortButton_, text("Abort"));
}

void Fat2ExFatConvertViewController::stopTaskStopAnimation() {
  taskStopAnimationView_->uncover(this);
}
