#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerSteps.h"

#include <QLabel>

#include <cstdio>
#include <cstdlib>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Extension/AttributedText.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "FuncLayer/LibBitLocker/BitLockerOperation.h"
#include "Kit/AnimationView.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "LogicalLayer/InfoLogModule/BitLockerInfo.h"
#include "Platform/Dispatch.h"
#include "Tools/MessageInfo.h"
#include "View/BorderButton.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

using S = BitLockerStepType;

namespace {

// The steps, under their class names in the function container's storyboard.
template <class Step>
vc::kit::SceneRegistration scene(const char* name) {
  return vc::kit::SceneRegistration(QStringLiteral("DiskFunction"), QString::fromLatin1(name),
                                    [] { return std::make_unique<Step>(); });
}
const vc::kit::SceneRegistration kConfirm = scene<BitLockerConfirmViewController>("BitLockerConfirmViewController");
const vc::kit::SceneRegistration kTurnOff = scene<BitLockerTurnOffViewController>("BitLockerTurnOffViewController");
const vc::kit::SceneRegistration kSuccess = scene<BitLockerSuccessViewController>("BitLockerSuccessViewController");
const vc::kit::SceneRegistration kFailed = scene<BitLockerFailedViewController>("BitLockerFailedViewController");

constexpr char kDiskDidNotTakeAWrite[] =
    "The disk did not take a write (%@), so BitLocker was not turned off. Check the disk and its connection, then "
    "turn it off again.";
const QString kWords = QStringLiteral("%@");

constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;
constexpr int kTitleTop = 40;

QRect primaryButtonFrame() {
  const int w = BitLockerStepViewController::kWidth, h = BitLockerStepViewController::kHeight;
  const int m = BitLockerStepViewController::kMargin;
  return {w - m - kButtonWidth, h - m - kButtonHeight, kButtonWidth, kButtonHeight};
}

HighLightButton* primaryButton(QWidget* parent, const char* title) {
  auto* button = new HighLightButton(parent);
  button->setCustomTitle(localize(title));
  applyPrimaryStyle(button, sfProFont(13));
  button->setGeometry(primaryButtonFrame());
  return button;
}

// A picture centred above a screen's title.
void addPicture(QWidget* parent, const char* name, QRect frame) {
  auto* picture = new QLabel(parent);
  QImage image = vc::kit::Bundle::main().image(QString::fromLatin1(name), frame.size() * 2);
  image.setDevicePixelRatio(2.0);
  picture->setPixmap(QPixmap::fromImage(image));
  picture->setAlignment(Qt::AlignCenter);
  picture->setGeometry(frame);
}

QRect titleFrame() {
  const int m = BitLockerStepViewController::kMargin;
  return {m, kTitleTop, BitLockerStepViewController::kWidth - 2 * m, 36};
}

}  // namespace

// --- confirmation ------------------------------------------------------------------

BitLockerConfirmViewController::BitLockerConfirmViewController(QWidget* parent) : BitLockerStepViewController(parent) {
  const int m = kMargin;
  labelTitle_ = addLabel(localize("Turn off BitLocker"), sfProBoldFont(28), AppConstants::blackColorHex, titleFrame());
  addLabel(localize("Your Mac can access the disk normally after decryption."), sfProFont(14), AppConstants::grayColorHex,
           QRect(m, kTitleTop + 44, kWidth - 2 * m, 20));
  QLabel *confirm = nullptr, *turnOff = nullptr, *done = nullptr;
  addStages(0, 150, &confirm, &turnOff, &done);

  addPicture(this, "icon_warning", QRect((kWidth - 48) / 2, 222, 48, 48));
  textFiledTitle_ = addLabel(localize("Warning"), sfProBoldFont(18), AppConstants::blackColorHex,
                             QRect(m, 280, kWidth - 2 * m, 24), Qt::AlignCenter);
  warning_ = new NotScrollTextView(this);
  warning_->setFont(sfProFont(13));
  QPalette p = warning_->palette();
  p.setColor(QPalette::Text, QColor(colorWithHex(AppConstants::grayColorHex)));
  warning_->setPalette(p);
  warning_->setCustomAlignment(Qt::AlignHCenter);
  warning_->setWordWrapMode(QTextOption::WordWrap);
  warning_->setString(localize("Decrypting a BitLocker volume should not be interrupted to prevent data loss. "
                               "Additionally, the duration of this process varies based on the volume's data size."));
  warning_->setGeometry((kWidth - 560) / 2, 316, 560, 60);

  confirmButton_ = primaryButton(this, "Yes");
  connect(confirmButton_, &QAbstractButton::clicked, this, &BitLockerConfirmViewController::confirmButtonClicked);
  cancelButton_ = new BorderButton(this);
  cancelButton_->setCustomTitle(localize("No"));
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  applySecondaryStyle(cancelButton_, sfProFont(13));
  cancelButton_->setGeometry(primaryButtonFrame().translated(-kButtonWidth - 10, 0));
  connect(cancelButton_, &QAbstractButton::clicked, this, &BitLockerConfirmViewController::cancelButtonClicked);
}

void BitLockerConfirmViewController::confirmButtonClicked() {
  std::puts("confirmButtonClicked");
  jump(S::BitLockerConfirmVC, S::BitLockerTurnOffVC);
}

void BitLockerConfirmViewController::cancelButtonClicked() {
  std::puts("cancelButtonClicked");
  // The credential checked for this turn-off is of no more use.
  if (services_.manager) {
    if (auto request = services_.manager->currentVolumeData()) request->clearCredentials();
  }
  returnToEntrance(S::BitLockerConfirmVC);
}

// --- progress --------------------------------------------------------------------------

BitLockerTurnOffViewController::BitLockerTurnOffViewController(QWidget* parent) : BitLockerStepViewController(parent) {
  const int m = kMargin;
  addLabel(localize("Turn off BitLocker"), sfProBoldFont(28), AppConstants::blackColorHex, titleFrame());
  QLabel *confirm = nullptr, *turnOff = nullptr, *done = nullptr;
  addStages(1, 150, &confirm, &turnOff, &done);

  animation_ = new vc::kit::AnimationView(QStringLiteral("bitlockerAnimation"), this);
  animation_->setLoopMode(vc::kit::AnimationView::LoopMode::loop);
  animation_->setGeometry((kWidth - 200) / 2, 230, 200, 150);

  const int blockLeft = 132, blockWidth = kWidth - 2 * blockLeft;
  bodyLabel_ = addLabel(QString(), sfProFont(14), AppConstants::grayColorHex, QRect(blockLeft, 396, blockWidth, 40),
                        Qt::AlignCenter);
  bodyLabel_->setWordWrap(true);
  messageLabel_ = addLabel(localize("Turning off..."), sfProFont(13), AppConstants::blackColorHex,
                           QRect(blockLeft, 460, blockWidth - 100, 18));
  precentLabel_ = addLabel(QStringLiteral("0.0%"), sfProFont(13), AppConstants::blackColorHex,
                           QRect(blockLeft + blockWidth - 100, 460, 100, 18), Qt::AlignRight | Qt::AlignVCenter);
  progressView_ = new CustomProgressView(this);
  progressView_->setBgColor(QColor(colorWithHex("#E1E6E6")));
  progressView_->setProgressColor(QColor(colorWithHex("#057AFF")));
  progressView_->setCustomHeight(6);
  progressView_->setGeometry(blockLeft, 486, blockWidth, 6);
  progressView_->layer().setCornerRadius(AppConstants::radius3);
  progressView_->layer().setMasksToBounds(true);

  shutDownButton_ = new QCheckBox(localize("Shut down your Mac when the operation is complete"), this);
  shutDownButton_->setFont(sfProFont(13));
  shutDownButton_->setGeometry(blockLeft, 510, blockWidth, 22);
  shutDownButton_->setFocusPolicy(Qt::NoFocus);
  connect(shutDownButton_, &QCheckBox::clicked, this, &BitLockerTurnOffViewController::shutDownButtonClicked);

  // A turn-off cannot be stopped half way: Abort shows, and stays disabled.
  abortButton_ = primaryButton(this, "Abort");
  abortButton_->setEnabled(false);
  (void)m;
}

BitLockerTurnOffViewController::~BitLockerTurnOffViewController() = default;

void BitLockerTurnOffViewController::viewWillAppear() {
  if (started_) return;
  started_ = true;
  startTurnOff();
}

void BitLockerTurnOffViewController::startTurnOff() {
  if (hasRequest()) {
    bodyLabel_->setText(localize("Turning off BitLocker encryption for %@ container, this usually takes a long time...")
                            .replace(QStringLiteral("%@"), volumeName()));
  }
  shutDownButton_->setChecked(false);
  if (services_.defaults) services_.defaults->set(DefaultsKeys::shutDownAfterBitLockerProcessCompleted, false);
  animation_->play();
  progressView_->setProgress(0);

  std::shared_ptr<EntranceBitLockerManager> manager = services_.manager;
  auto request = manager ? manager->currentVolumeData() : nullptr;
  if (!request) return;
  // The monitor is paused (about a second) off the main thread, then the
  // task starts; its reports come on its own thread.
  EntranceBitLockerRequest copy = *request;
  auto pause = services_.pauseDevMonitor;
  auto post = hop_.poster();
  auto rescan = services_.rescanDisks;
  auto start = [manager, copy, pause, post, rescan, self = this] {
    if (pause) pause();
    const bool started = manager->startTurnOff(copy, [post, rescan, self](int64_t value, const std::string& detail) {
      std::printf("progressValue == %lld\n", static_cast<long long>(value));
      // The disk list is read again before either end step shows.
      if ((value < 0 || value == 100) && rescan) rescan();
      post([self, value, detail] { self->progress(value, QString::fromStdString(detail)); });
    });
    if (!started) post([self] { self->progress(-0x1090002); });
  };
  if (services_.background) services_.background(std::move(start));
  else vc::Dispatch::global().async(std::move(start));
}

void BitLockerTurnOffViewController::progress(int64_t value, const QString& detail) {
  if (ended_) return;
  if (value < 0) return finish(value, detail);
  const double shown = std::min<double>(double(value), 100.0);
  progressView_->setProgress(shown / 100.0);
  precentLabel_->setText(QString::asprintf("%.1f%%", shown));
  if (value >= 100) finish(100, {});
}

void BitLockerTurnOffViewController::finish(int64_t value, const QString& detail) {
  ended_ = true;
  animation_->stop();
  auto request = services_.manager ? services_.manager->currentVolumeData() : nullptr;
  if (request) {
    // The decryption is over: the credential is not needed any more.
    request->clearCredentials();
    if (value < 0) request->errorId = value;
    request->errorDetail = value < 0 ? detail.toStdString() : std::string();
  }
  jump(S::BitLockerTurnOffVC, value < 0 ? S::BitLockerFailedVC : S::BitLockerSuccessVC);
}

void BitLockerTurnOffViewController::shutDownButtonClicked() {
  const bool on = shutDownButton_->isChecked();
  if (services_.defaults) services_.defaults->set(DefaultsKeys::shutDownAfterBitLockerProcessCompleted, on);
  BitLockerInfo::sendClickSwitchPowerOffInfo(on);
}

// --- the end steps ------------------------------------------------------------------

BitLockerEndStepViewController::BitLockerEndStepViewController(BitLockerStepType step, const char* picture,
                                                               const char* title, const QFont& textFont,
                                                               QWidget* parent)
    : BitLockerStepViewController(parent), step_(step) {
  const int m = kMargin;
  addPicture(this, picture, QRect((kWidth - 72) / 2, 160, 72, 72));
  titleTextField_ = addLabel(localize(title), sfProBoldFont(28), AppConstants::blackColorHex,
                             QRect(m, 250, kWidth - 2 * m, 36), Qt::AlignCenter);
  text_ = addLabel(QString(), textFont, AppConstants::grayColorHex, QRect((kWidth - 720) / 2, 300, 720, 40),
                   Qt::AlignCenter);
  text_->setWordWrap(true);
  doneButton_ = primaryButton(this, "Done");
  connect(doneButton_, &QAbstractButton::clicked, this, &BitLockerEndStepViewController::doneButtonClicked);
}

void BitLockerEndStepViewController::doneButtonClicked() {
  std::puts("doneButtonClicked");
  returnToEntrance(step_);
}

// --- success ---------------------------------------------------------------------------

BitLockerSuccessViewController::BitLockerSuccessViewController(QWidget* parent)
    : BitLockerEndStepViewController(S::BitLockerSuccessVC, "icon_bitlocker_success", "Operation Successful",
                                     sfProBoldFont(13), parent) {}

void BitLockerSuccessViewController::viewWillAppear() {
  if (hasRequest()) {
    const QString sentence =
        localize("Your BitLocker volume %@ has been decrypted.Please #1replug the external disk#1 for normal access.")
            .replace(QStringLiteral("%@"), volumeName());
    setAttributedString(text(), sentence, sfProBoldFont(13), QColor(colorWithHex(AppConstants::grayColorHex)),
                        {{QStringLiteral("#1"), sfProFont(13), QColor(colorWithHex("#057AFF"))}});
    text()->setAlignment(Qt::AlignCenter);
  }
  if (services_.manager) services_.manager->taskFailed(true, "");
  if (services_.defaults && services_.defaults->get(DefaultsKeys::shutDownAfterBitLockerProcessCompleted)) {
    auto open = services_.openShutDownCountdown;
    scheduler().after(kShutDownDelay, nullptr, [open] {
      if (open) open();
      else ShutDownWindowController::openNew();
    });
  }
}

// --- failure ---------------------------------------------------------------------------

BitLockerFailedViewController::BitLockerFailedViewController(QWidget* parent)
    : BitLockerEndStepViewController(S::BitLockerFailedVC, "icon_bitlocker_failed",
                                     "An error occurred while turning off.", sfProFont(14), parent) {}

void BitLockerFailedViewController::viewWillAppear() {
  auto request = services_.manager ? services_.manager->currentVolumeData() : nullptr;
  const int64_t code = request && request->errorId ? *request->errorId : 0;
  const QString detail = request ? QString::fromStdString(request->errorDetail) : QString();
  // A write the disk did not take ends the run as any exception of the
  // engine does; the system's words tell it apart.
  if (!detail.isEmpty() && std::llabs(code) == bitlocker::BitLockerOperation::kOpenFailed) {
    if (services_.manager) {
      services_.manager->taskFailed(false, QString::fromLatin1(kDiskDidNotTakeAWrite).replace(kWords, detail).toStdString());
    }
    text()->setText(localize(kDiskDidNotTakeAWrite).replace(kWords, detail));
    return;
  }
  const QString english = MessageInfo::getBitLockerErrorInfoDetailMessage(code);
  if (services_.manager) services_.manager->taskFailed(false, english.toStdString());
  text()->setText(localize(english));
}
