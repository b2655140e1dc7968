#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerCloningViewController.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QTextStream>

#include <filesystem>

#include "Shared/AnimationNames.h"
#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "App/ListHolders.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "Kit/AnimationView.h"
#include "Kit/Layer.h"
#include "Kit/QtMainQueue.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/InfoLogModule/InstallerCreatorInfo.h"
#include "LogicalLayer/LogicalLayerHeader/TaskStepCode.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/Dispatch.h"
#include "Tools/MessageInfo.h"
#include "View/BorderButton.h"
#include "View/CustomProgressView.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {

constexpr int kMargin = 40;
constexpr int kAnimationSide = 220;
constexpr int64_t kUserCancel = 0x1050008;
constexpr int64_t kNotStarted = 0x1050004;  // "Failed to create the bootable disk"

double secondsNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; }

QString stepText(uint32_t code) {
  return MessageInfo::getOSInstallerStepDetailMessage(twk_TASKSTEPCODE_OSInstallMake(int32_t(code)));
}

// What one run's progress reports share.
struct Run {
  std::atomic<bool> finished{false};
  TwkCoreService service;
};

}  // namespace

OSInstallerCloningViewController::OSInstallerCloningViewController(const OSInstallerScreenEnvironment& env,
                                                                   QWidget* parent)
    : OSInstallerStepViewController(env, parent),
      startBurnTimeStamp_(secondsNow()),
      taskStopAnimationView_(new TaskStopAnimationView),
      animationBgView_(new QWidget(this)),
      messageLabel_(new QLabel(this)),
      precentLabel_(new QLabel(this)),
      progressView_(new CustomProgressView(this)),
      shutDownButton_(new QCheckBox(this)),
      cancelButton_(new BorderButton(this)) {
  makeHeader(2);
  taskStopAnimationView_->setParent(this);
  taskStopAnimationView_->hide();
  CloneLook::styleLabel(messageLabel_, sfProFont(13), blackColorHex);
  CloneLook::styleLabel(precentLabel_, sfProFont(13), grayColorHex);
  precentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  CloneLook::styleProgress(progressView_);
  shutDownButton_->setFont(sfProFont(13));
  shutDownButton_->setFocusPolicy(Qt::NoFocus);
  connect(shutDownButton_, &QCheckBox::clicked, this, [this] { shutDownButtonClicked(); });
  cancelButton_->setTitleFont(sfProFont(13));
  cancelButton_->setTitleColor(CloneLook::hex(blackColorHex));
  cancelButton_->setDisabledTextColor(CloneLook::hex(borderButtonDisableTextColorHex));
  cancelButton_->setNormalBackgroundColor(CloneLook::hex(whiteBgHex));
  cancelButton_->setHoverBackgroundColor(CloneLook::hex(borderButtonHoverBgHex));
  cancelButton_->setPressedBackgroundColor(CloneLook::hex(borderButtonPressBgHex));
  cancelButton_->setDisabledBackgroundColor(CloneLook::hex(whiteBgHex));
  QColor border = CloneLook::hex(blackBgHex);
  border.setAlphaF(0.2);
  cancelButton_->setBorderColor(border);
  cancelButton_->setBorderWidth(1);
  cancelButton_->setCornerRadius(radius8);
  cancelButton_->setCustomTitle(QStringLiteral("Cancel"));
  connect(cancelButton_, &BorderButton::clicked, this, [this] { cancelButtonClicked(); });
  // viewDidLoad
  env_.defaults->set(DefaultsKeys::osName, QString());
  shutDownButton_->setChecked(false);
  env_.defaults->set(DefaultsKeys::shutDownAfterOSInstallerProcessCompleted, false);
  resize(940, 720);
}

OSInstallerCloningViewController::~OSInstallerCloningViewController() = default;

void OSInstallerCloningViewController::resizeEvent(QResizeEvent*) { layoutParts(); }

void OSInstallerCloningViewController::layoutParts() {
  layoutHeader();
  const int w = width() - 2 * kMargin;
  animationBgView_->setGeometry((width() - kAnimationSide) / 2, 170, kAnimationSide, kAnimationSide);
  if (animation_) animation_->setGeometry(animationBgView_->rect());
  const int barTop = 170 + kAnimationSide + 56;
  const int barWidth = std::min(w, 560);
  const int barLeft = (width() - barWidth) / 2;
  messageLabel_->setGeometry(barLeft, barTop - 26, barWidth - 60, 20);
  precentLabel_->setGeometry(barLeft + barWidth - 60, barTop - 26, 60, 20);
  progressView_->setGeometry(barLeft, barTop, barWidth, 6);
  shutDownButton_->setGeometry(barLeft, height() - 150, barWidth, 24);
  cancelButton_->setGeometry((width() - 140) / 2, height() - 96, 140, 32);
  if (taskStopAnimationView_->parentWidget() == cancelButton_) taskStopAnimationView_->setGeometry(cancelButton_->rect());
}

void OSInstallerCloningViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  observe(NotificationName::osInstallerSelectUSBSendTaskIdToCloningVC,
          [this](const vc::Notification& n) { osInstallerSelectUSBSendTaskIdToCloningVC(n); });
  if (env_.defaults->get(DefaultsKeys::isTasking)) return;  // a run goes on: keep what it shows
  // The name a local run reports is written during that run; the last run's must not stand in for it.
  osName_.clear();
  env_.defaults->set(DefaultsKeys::osName, QString());
  progressView_->setProgress(0, false);
  precentLabel_->setText(QStringLiteral("0%"));
  shutDownButton_->setChecked(false);
  env_.defaults->set(DefaultsKeys::shutDownAfterOSInstallerProcessCompleted, false);
  userClickedCancelButton_ = false;
  startBurnTimeStamp_ = secondsNow();
}

void OSInstallerCloningViewController::changeTextDisplay() {
  setHeaderTexts("Getting required files to create bootable media, Please wait patiently");
  shutDownButton_->setText(text("Shut down your Mac when the operation is complete"));
  cancelButton_->setCustomTitle(text("Cancel"));
  layoutParts();
}

void OSInstallerCloningViewController::osInstallerSelectUSBSendTaskIdToCloningVC(const vc::Notification& n) {
  const auto* entry = n.get<std::shared_ptr<const MacOsProductEntry>>(UserInfoKey::curOsEntryKey);
  const auto* disk = n.get<UIDiskEntry>(UserInfoKey::targetDiskEntryKey);
  const auto* path = n.get<QString>(UserInfoKey::curPkgPathKey);
  const auto* online = n.get<bool>(UserInfoKey::osInstallerIsOnlineKey);
  const auto* type = n.get<OSInstallerType>(UserInfoKey::osInstallerTypeKey);
  curOsEntry_ = entry ? *entry : nullptr;
  curDiskEntry_ = disk ? *disk : UIDiskEntry{};
  curPkgPath_ = path ? *path : QString();
  curBurnIsOnLine_ = online ? *online : true;
  const bool fromCatalog = type && *type == OSInstallerType::online;
  messageLabel_->setText(text(stepText(fromCatalog ? 0x4005 : 0x4009).toUtf8().constData()));
  const auto* id = n.get<uint64_t>(UserInfoKey::taskIdKey);
  const auto* name = n.get<QString>(UserInfoKey::osInstallerOsNameKey);
  if (!id || !name) return;
  osName_ = *name;
  taskId_ = *id;
  startAnimation();
  env_.scheduler->after(vc::kit::Ms(kStartDelayMs), this, [this] { startOSTask(); });
}

void OSInstallerCloningViewController::startOSTask() {
  auto run = std::make_shared<Run>();
  env_.center->post(NotificationName::sideBarAddMaskView);
  env_.defaults->set(DefaultsKeys::isTasking, true);
  env_.defaults->set(DefaultsKeys::taskingName, QStringLiteral("OS Installer"));
  std::shared_ptr<Gate> gate = gate_;
  const OSInstallerScreenEnvironment env = env_;
  auto ended = [env, run] {
    std::shared_ptr<DeviceModule> device = env.deviceModule();
    env.disks->updateSidebarData(device ? std::optional(device->GetAllDiskInfoResume()) : std::nullopt);
    run->service.recoverSystemSleep();
    if (device) device->ResumeDevMonitor();
  };
  auto report = [gate, run, ended](TASK_PROGRESSTYPE, uint64_t, int64_t value, uint32_t code) {
    QTextStream(stdout) << "progressValue == " << value << "\n";
    if (value < 0) {
      if (run->finished.exchange(true)) return;
      ended();
      Gate::post(gate, [value](OSInstallerStepViewController& step) {
        static_cast<OSInstallerCloningViewController&>(step).failureEnd(value);
      });
      return;
    }
    Gate::post(gate, [value, code](OSInstallerStepViewController& step) {
      static_cast<OSInstallerCloningViewController&>(step).showProgress(value, code);
    });
    if (value == 100 && !run->finished.exchange(true)) {
      ended();
      Gate::post(gate, [](OSInstallerStepViewController& step) {
        static_cast<OSInstallerCloningViewController&>(step).successEnd();
      });
    }
  };
  const uint64_t id = taskId_;
  // The pause waits for the monitor, and the sleep hold talks to the system.
  vc::Dispatch::global().async([env, run, report, id] {
    run->service.preventSystemSleep();
    if (std::shared_ptr<DeviceModule> device = env.deviceModule()) device->PauseDevMonitor();
    env.taskModule->setPgCallback(report);
    // A task that does not start (its slot taken by another) never reports:
    // the run ends here, or the screen would wait with the sidebar covered.
    if (!env.taskModule->StartTask(id)) report(TASK_PROGRESSTYPE_ABSOLUTE, id, -kNotStarted, 0);
  });
}

void OSInstallerCloningViewController::showProgress(int64_t value, uint32_t code) {
  progressView_->setProgress(double(value) / 100, false);
  precentLabel_->setText(QStringLiteral("%1%").arg(double(value), 0, 'f', 0));
  if (code != 0) messageLabel_->setText(env_.text(stepText(code)));
}

void OSInstallerCloningViewController::successEnd() {
  sendResult(true, "");
  stopAnimation();
  env_.center->post(NotificationName::osInstallerJumpVC,
                    {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerCloningVC},
                     {UserInfoKey::toIndex, OSInstallerStepType::osInstallerSuccessVC}});
  const QString name = curBurnIsOnLine_ ? osName_ : env_.defaults->get(DefaultsKeys::osName);
  env_.center->post(NotificationName::osInstallerCloningVCSendOsNameToSuccessVC,
                    {{UserInfoKey::osInstallerOsNameKey, name}});
  env_.taskModule->RemoveTaskParameterById(taskId_, "");
}

void OSInstallerCloningViewController::failureEnd(int64_t value) {
  sendResult(false, MessageInfo::getOSInstallerErrorInfoDetailMessage(value).toStdString());
  stopTaskStopAnimation();
  stopAnimation();
  env_.center->post(NotificationName::osInstallerJumpVC,
                    {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerCloningVC},
                     {UserInfoKey::toIndex, OSInstallerStepType::osInstallerFailedVC}});
  const int64_t reason = userClickedCancelButton_ ? -kUserCancel : value;
  vc::UserInfo info{{UserInfoKey::osInstallerFailedReasonKey, reason}};
  // The task's own words for the user, when its code alone does not say why.
  const std::string detail = userClickedCancelButton_ ? std::string() : env_.taskModule->GetTaskFailureReason(taskId_);
  if (!detail.empty()) info[UserInfoKey::osInstallerFailedDetailKey] = QString::fromStdString(detail);
  env_.center->post(NotificationName::osInstallerFailed, std::move(info));
  env_.taskModule->RemoveTaskParameterById(taskId_, "");
}

void OSInstallerCloningViewController::sendResult(bool success, const std::string& error) {
  const double elapsed = secondsNow() - startBurnTimeStamp_;
  const uint64_t cost = elapsed > 0 ? uint64_t(elapsed) : 0;
  const std::string disk = curDiskEntry_.diskName.value_or("");
  const int64_t diskSize = curDiskEntry_.diskSize;
  const std::string path = curPkgPath_.toStdString();
  const auto entry = curOsEntry_;
  const bool online = curBurnIsOnLine_;
  // A local installer's size is read off this thread.
  vc::Dispatch::global().async([=] {
    if (online) {
      InstallerCreatorInfo::sendResultInstallerCreate(entry ? entry->downloadUrl.value_or("") : "",
                                                      entry ? entry->fileSize : 0,
                                                      entry ? entry->osVersion.value_or("") : "", disk, diskSize,
                                                      success, error, cost);
      return;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    InstallerCreatorInfo::sendResultInstallerCreate(path, ec ? 0 : int64_t(size), "Unknow", disk, diskSize, success,
                                                    error, cost);
  });
}

void OSInstallerCloningViewController::cancelButtonClicked() {
  if (userClickedCancelButton_) return;
  userClickedCancelButton_ = true;
  startTaskStopAnimation();
  // Stopping waits for the engine's children to end.
  TaskModule* tasks = env_.taskModule;
  vc::Dispatch::global().async([tasks] { tasks->StopTask(); });
}

void OSInstallerCloningViewController::shutDownButtonClicked() {
  const bool on = shutDownButton_->isChecked();
  InstallerCreatorInfo::sendClickSwitchPowerOff(std::string(on ? "On" : "Off"));
  env_.defaults->set(DefaultsKeys::shutDownAfterOSInstallerProcessCompleted, on);
}

void OSInstallerCloningViewController::startAnimation() {
  delete animation_;
  animation_ = new vc::kit::AnimationView(QString::fromLatin1(AnimationName::osInstallerAnimation), animationBgView_);
  animation_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  animation_->setGeometry(animationBgView_->rect());
  animation_->show();
  if (animation_->hasAnimation()) animation_->play();
}

void OSInstallerCloningViewController::stopAnimation() {
  delete animation_;
  animation_ = nullptr;
}

void OSInstallerCloningViewController::startTaskStopAnimation() {
  taskStopAnimationView_->cover(cancelButton_, text("Cancel"));
}

void OSInstallerCloningViewController::stopTaskStopAnimation() {
  taskStopAnimationView_->uncover(this);
}
