/*
 * Drives one run of a wipe from the choice to its result. viewWillAppear subscribes to the choice;
 * when it comes, startWipe sets the texts through showChoice, hands the parameters to the task
 * module and starts the task. From then on the module's callback works on the task's thread with
 * copies alone and posts reports through the gate to showProgress or finish. The flag running_
 * joins these paths: startWipe sets it, finish clears it and so acts once per run, and the abort
 * dialog checks it before stopping the task.
 */
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperWipingViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QTextStream>

#include <atomic>

#include "Shared/AnimationNames.h"
#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "FuncLayer/LibDiskWiper/WipeMethod.h"
#include "Kit/AnimationView.h"
#include "Kit/Bundle.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

using namespace AppConstants;

namespace {
constexpr int kMargin = 40;
constexpr int kAnimationSide = 200;
constexpr int kWipeTaskType = 16;
constexpr int kParamTarget = 46;
constexpr int kParamMethod = 47;
constexpr int kParamFreeSpace = 48;
using Gate = vc::kit::MainThreadGate<DiskWiperWipingViewController>;
}  // namespace

DiskWiperWipingViewController::DiskWiperWipingViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : CloneStepViewController(env, parent),
      gate_(std::make_shared<Gate>(this)),
      header_(this, 2),
      animationBgView_(new QWidget(this)),
      messageLabel_(new QLabel(this)),
      precentLabel_(new QLabel(this)),
      progressView_(new CustomProgressView(this)),
      shutDownButton_(new QCheckBox(this)),
      abortButton_(new HighLightButton(this)),
      taskStopAnimationView_(new TaskStopAnimationView) {
  // Made without a parent in the initializer list and adopted here, so the screen owns it; it
  // stays hidden until an abort is confirmed.
  taskStopAnimationView_->setParent(this);
  taskStopAnimationView_->hide();
  CloneLook::styleLabel(messageLabel_, sfProFont(13), blackColorHex);
  CloneLook::styleLabel(precentLabel_, sfProFont(13), grayColorHex);
  precentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  CloneLook::styleProgress(progressView_);
  shutDownButton_->setFont(sfProFont(13));
  shutDownButton_->setFocusPolicy(Qt::NoFocus);
  shutDownButton_->setChecked(false);
  CloneLook::stylePrimary(abortButton_, sfProFont(13), QStringLiteral("Abort"));
  connect(abortButton_, &HighLightButton::clicked, this, [this] { abortButtonClicked(); });
  resize(940, 720);
}

// The task's callback shares ownership of the gate and can outlive this screen, so the gate is
// closed before the members go.
DiskWiperWipingViewController::~DiskWiperWipingViewController() { gate_->close(); }

// At the initial 940 x 720 the bar is min(860, 560) = 560 wide and starts at 190; its top is 156 +
// 200 + 56 = 412, with the two labels 26 above it. The event is not read, which lets showChoice
// call this with nullptr.
void DiskWiperWipingViewController::resizeEvent(QResizeEvent*) {
  const int w = width() - 2 * kMargin;
  header_.layout(kMargin, w);
  const int top = DiskWiperStepHeader::kBottom + 16;
  animationBgView_->setGeometry((width() - kAnimationSide) / 2, top, kAnimationSide, kAnimationSide);
  if (animation_) animation_->setGeometry(animationBgView_->rect());
  const int barTop = top + kAnimationSide + 56;
  const int barWidth = std::min(w, 560);
  const int barLeft = (width() - barWidth) / 2;
  messageLabel_->setGeometry(barLeft, barTop - 26, barWidth - 80, 20);
  precentLabel_->setGeometry(barLeft + barWidth - 80, barTop - 26, 80, 20);
  progressView_->setGeometry(barLeft, barTop, barWidth, 6);
  shutDownButton_->setGeometry(barLeft, height() - 150, barWidth, 24);
  abortButton_->setGeometry((width() - 140) / 2, height() - 96, 140, 32);
  // The cover follows the button's size only while the button is its parent; at other times its
  // geometry has nothing to do with the button.
  if (taskStopAnimationView_->parentWidget() == abortButton_) taskStopAnimationView_->setGeometry(abortButton_->rect());
}

void DiskWiperWipingViewController::viewWillAppear() {
  QPalette p = shutDownButton_->palette();
  p.setColor(QPalette::WindowText, CloneLook::hex(blackColorHex));
  shutDownButton_->setPalette(p);
  shutDownButton_->setText(text("Shut down your Mac when the operation is complete."));
  abortButton_->setCustomTitle(text("Abort"));
  observe(NotificationName::diskWiperSendChoice, [this](const vc::Notification& n) {
    // A notification without a WipeChoice under this key starts nothing.
    if (const auto* c = n.get<WipeChoice>(UserInfoKey::wipeChoiceKey)) startWipe(*c);
  });
  startWipingAnimation();
  progressView_->setProgress(0, false);
}

void DiskWiperWipingViewController::startWipingAnimation() {
  // A second appearance replaces the view of the first; on the first one the pointer is null and
  // the delete does nothing.
  delete animation_;
  animation_ = new vc::kit::AnimationView(QString::fromLatin1(AnimationName::diskwiperAnimation), animationBgView_);
  animation_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  animation_->setGeometry(animationBgView_->rect());
  animation_->show();
  if (animation_->hasAnimation()) animation_->play();
}

// With three passes, pass 2 gives "Writing pass 2 of 3" and pass 4 gives the verifying text. Pass
// 0 is shown as 1. While passes_ is still 0 the verifying text is not chosen.
QString DiskWiperWipingViewController::passText(uint32_t pass) const {
  if (passes_ > 0 && int(pass) > passes_) return text("Verifying the last pass");
  QString t = text("Writing pass %@ of %@");
  // Each replacement takes the leftmost "%@" left, so a translation must keep both, the current
  // pass before the total.
  t.replace(t.indexOf(QLatin1String("%@")), 2, QString::number(std::max(1u, pass)));
  t.replace(t.indexOf(QLatin1String("%@")), 2, QString::number(passes_));
  return t;
}

void DiskWiperWipingViewController::showChoice(const WipeChoice& choice) {
  choice_ = choice;
  // The same fallback stands in startWipe; the two must agree, or the pass count shown would
  // belong to another method than the one the task is given.
  const DiskWiperMethodType method = choice.method.value_or(DiskWiperMethodType::tarnwickSecureErase);
  // The cast goes through the number, so both enums must give a method the same value.
  passes_ = int(WipeMethods::Passes(static_cast<WipeMethod>(static_cast<int>(method))).size());
  QString subtitle = text(choice.freeSpace ? "Wiping the free space of %@ with %@" : "Wiping %@ with %@");
  subtitle.replace(subtitle.indexOf(QLatin1String("%@")), 2, choice.displayName());
  subtitle.replace(subtitle.indexOf(QLatin1String("%@")), 2, env_.text(choice.methodName));
  header_.setTexts([this](const char* t) { return text(t); }, subtitle);
  // Lays the header and the other views out again by hand, since new texts alone bring no resize
  // event.
  resizeEvent(nullptr);
  messageLabel_->setText(passText(1));
  precentLabel_->setText(QStringLiteral("0.0%"));
}

void DiskWiperWipingViewController::startWipe(const WipeChoice& choice) {
  showChoice(choice);
  const DiskWiperMethodType method = choice.method.value_or(DiskWiperMethodType::tarnwickSecureErase);
  // Set before the task is created, because finish ignores a run that is not marked as running. A
  // refused run must get through it too, so that the two defaults below are cleared again.
  running_ = true;
  env_.defaults->set(DefaultsKeys::isTasking, true);
  env_.defaults->set(DefaultsKeys::taskingName, QStringLiteral("Disk Wiper"));

  TaskModule* tasks = env_.taskModule;
  int64_t err = 0;
  taskId_ = tasks->CreateTask(kWipeTaskType, &err);
  // The chain stops at the first refusal, so err keeps what that call left in it. The task must
  // exist before its parameters are added.
  const bool configured = taskId_ != 0 &&
                          tasks->AddTaskParameter(kParamTarget, TaskParam(choice.identifier()), &err) &&
                          tasks->AddTaskParameter(kParamMethod, TaskParam::Number(static_cast<int64_t>(method)), &err) &&
                          tasks->AddTaskParameter(kParamFreeSpace, TaskParam::Number(choice.freeSpace ? 1 : 0), &err);
  if (!configured) {
    // Refused before anything was written; the end comes like any other.
    Gate::post(gate_, [err](DiskWiperWipingViewController& self) { self.finish(err < 0 ? err : -1, 0); });
    return;
  }
  // Copied because the callback runs on the task's thread, where it must not reach into the
  // screen's members.
  const CloneScreenEnvironment env = env_;
  // One flag per run, shared by all copies of the callback. exchange returns the old value, so if
  // 100 is followed by -5, the second report finds true and is dropped.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  tasks->setPgCallback([gate = gate_, env, ended](TASK_PROGRESSTYPE, uint64_t, int64_t value, uint32_t code) {
    const bool final = value == 100 || value < 0;
    if (final) {
      if (ended->exchange(true)) return;
      // Read the disks again here, off the interface thread.
      if (std::shared_ptr<DeviceModule> device = env.deviceModule()) {
        // Done before finish is posted, so the sidebar's data is renewed by the time finish
        // announces diskChanged.
        env.fetcher->updateSidebarData(device->GetAllDiskInfoResume());
      }
    }
    Gate::post(gate, [value, code, final](DiskWiperWipingViewController& self) {
      if (final) self.finish(value, code);
      else self.showProgress(value, code);
    });
  });
  // Started last, with the callback in place, so that not even an early report is missed.
  tasks->StartTask(taskId_);
}

void DiskWiperWipingViewController::showProgress(int64_t value, uint32_t pass) {
  // The bar takes a fraction and the label a percentage: 45 gives 0.45 and "45.0%".
  progressView_->setProgress(double(value) / 100, false);
  precentLabel_->setText(QStringLiteral("%1%").arg(double(value), 0, 'f', 1));
  messageLabel_->setText(passText(pass));
}

// Settles the run in a fixed order: dialog and cover go first, then the task and the defaults, and
// the notifications come last, so that their receivers find the run closed.
void DiskWiperWipingViewController::finish(int64_t value, uint32_t pass) {
  if (!running_) return;
  running_ = false;
  // The task may end while the question is still open; there is nothing left to abort then.
  if (alert_) env_.presenter->dismiss(alert_.data());
  taskStopAnimationView_->uncover(this);
  // What the disk said of a write it did not take, read before the task goes.
  const std::string detail = taskId_ ? env_.taskModule->GetTaskFailureReason(taskId_) : std::string();
  // A task that could not be created has the id 0 and nothing to remove.
  if (taskId_) env_.taskModule->RemoveTaskParameterById(taskId_, "");
  env_.defaults->set(DefaultsKeys::isTasking, false);
  env_.defaults->set(DefaultsKeys::taskingName, QString());
  const bool ok = value == 100;
  if (ok) showProgress(100, pass);
  // The jump goes out before the result. This step subscribes in viewWillAppear, and a next step
  // that does the same would miss a result posted before it appears.
  postStepJump(NotificationName::diskWiperJumpVC, DiskWiperStepType::diskWiperWipingVC,
               ok ? DiskWiperStepType::diskWiperSuccessVC : DiskWiperStepType::diskWiperFailedVC, *env_.center);
  if (ok) {
    env_.center->post(NotificationName::diskWiperSuccessed, {{UserInfoKey::wipeChoiceKey, choice_}});
  } else {
    vc::UserInfo info{{UserInfoKey::wipeChoiceKey, choice_}, {UserInfoKey::diskWiperFailedReasonKey, value},
                      {UserInfoKey::diskWiperFailedPassKey, int64_t(pass)}};
    // The key is left out when there is no detail, so a receiver must cope with its absence.
    if (!detail.empty()) info[UserInfoKey::diskWiperFailedDetailKey] = QString::fromStdString(detail);
    env_.center->post(NotificationName::diskWiperFailed, info);
  }
  env_.center->post(NotificationName::sideBarRemoveMaskView);
  env_.center->post(NotificationName::diskChanged);
  if (ok && shutDownButton_->isChecked()) env_.openShutDownCountdown();
}

void DiskWiperWipingViewController::abortButtonClicked() {
  QTextStream(stdout) << "abortButtonClicked\n";
  showAlert();
}

void DiskWiperWipingViewController::showAlert() {
  // One question at a time, and none outside a run. alert_ is a QPointer, so it turns null when
  // the sheet is deleted and the next click can ask again.
  if (alert_ || !running_) return;
  auto* alert = new AlertViewController;
  // The handler keeps a guarded pointer, as the sheet may be gone when it runs.
  QPointer<AlertViewController> sheet(alert);
  alert->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(96, 96)), text("Warning"),
                    text("Do you want to abort it"), text("Yes"), text("No")},
                   [this, sheet](AlertViewController::ButtonType button) {
                     if (!sheet) return;
                     env_.presenter->dismiss(sheet.data());
                     // running_ is tested again because the run can end between the question and
                     // the answer.
                     if (button != AlertViewController::ButtonType::sure || !running_) return;
                     // The failure step follows the task's own end, which comes
                     // at its next chunk.
                     taskStopAnimationView_->cover(abortButton_, text("Abort"));
                     // Only asks for the stop: running_ stays true and the step stays on screen
                     // until the task's final report reaches finish.
                     env_.taskModule->StopTask();
                   });
  alert_ = alert;
  env_.presenter->present(alert, this);
}
