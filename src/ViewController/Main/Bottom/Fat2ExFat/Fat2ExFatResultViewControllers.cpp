#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatResultViewControllers.h"

#include <QFontMetrics>
#include <QLabel>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/AttributedText.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/StringExtension.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "LogicalLayer/UIVolumeEntry.h"
#include "Tools/MessageInfo.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/TextTruncation.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatConvertViewController.h"

using namespace AppConstants;
using S = Fat2ExFatStepType;

namespace {

// The steps, under their class names in the function container's storyboard.
template <class Step>
vc::kit::SceneRegistration scene(const char* name) {
  return vc::kit::SceneRegistration(QStringLiteral("DiskFunction"), QString::fromLatin1(name),
                                    [] { return std::make_unique<Step>(); });
}
const vc::kit::SceneRegistration kConvert = scene<Fat2ExFatConvertViewController>("Fat2ExFatConvertViewController");
const vc::kit::SceneRegistration kSuccess =
    scene<Fat2ExFatConvertSuccessViewController>("Fat2ExFatConvertSuccessViewController");
const vc::kit::SceneRegistration kFailed =
    scene<Fat2ExFatConvertFailedViewController>("Fat2ExFatConvertFailedViewController");

constexpr int kPicture = 72;
constexpr int kPictureTop = 170;
constexpr int kTitleTop = 260;
constexpr int kTextTop = 300;
constexpr int kTextWidth = 640;
constexpr int kTextHeight = 80;
constexpr int kDetailGap = 10;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;
constexpr int kNfsServiceCode = 0x1010013;

}  // namespace

// --- both end steps ---------------------------------------------------------------------

Fat2ExFatEndStepViewController::Fat2ExFatEndStepViewController(Fat2ExFatStepType step, const char* picture,
                                                               QWidget* parent)
    : Fat2ExFatStepViewController(parent), step_(step) {
  auto* image = new QLabel(this);
  QImage drawn = vc::kit::Bundle::main().image(QString::fromLatin1(picture), QSize(kPicture, kPicture) * 2);
  drawn.setDevicePixelRatio(2.0);
  image->setPixmap(QPixmap::fromImage(drawn));
  image->setAlignment(Qt::AlignCenter);
  image->setGeometry((kWidth - kPicture) / 2, kPictureTop, kPicture, kPicture);
  titleLabel_ = addLabel(sfProBoldFont(18), blackColorHex, Qt::AlignCenter);
  titleLabel_->setGeometry(kMargin, kTitleTop, kWidth - 2 * kMargin, 28);
  button_ = new HighLightButton(this);
  applyPrimaryStyle(button_, sfProBoldFont(13));
  button_->setEnabled(true);
  button_->setGeometry(kWidth - kMargin - kButtonWidth, kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
  connect(button_, &QAbstractButton::clicked, this, &Fat2ExFatEndStepViewController::buttonClicked);
}

void Fat2ExFatEndStepViewController::setTitles(const char* title, const char* button) {
  titleLabel_->setText(text(title));
  button_->setCustomTitle(text(button));
}

void Fat2ExFatEndStepViewController::buttonClicked() {
  std::puts(step_ == S::fat2ExFatConvertSuccessVC ? "doneButtonClicked" : "closeButtonClicked");
  returnToEntrance(step_);
}

// --- success -------------------------------------------------------------------------------

Fat2ExFatConvertSuccessViewController::Fat2ExFatConvertSuccessViewController(QWidget* parent)
    : Fat2ExFatEndStepViewController(S::fat2ExFatConvertSuccessVC, "icon_external_successful", parent),
      messageTextView_(new MessageTextView(this)) {
  messageTextView_->setGeometry((kWidth - kTextWidth) / 2, kTextTop, kTextWidth, kTextHeight);
  changeTextDisplay();
}

void Fat2ExFatConvertSuccessViewController::changeTextDisplay() { setTitles("Conversion Successful", "Done"); }

void Fat2ExFatConvertSuccessViewController::viewWillAppear() {
  observe(NotificationName::fat2ExFatSuccessed, [this](const vc::Notification& n) { fat2ExFatSuccessed(n); });
  if (!services_.defaults || !services_.defaults->get(DefaultsKeys::shutDownAfterFat2ExFatProcessCompleted)) return;
  auto open = services_.openShutDownCountdown;
  scheduler().after(kShutDownDelay, nullptr, [open] {
    if (open) open();
    else ShutDownWindowController::openNew();
  });
}

void Fat2ExFatConvertSuccessViewController::fat2ExFatSuccessed(const vc::Notification& notification) {
  const auto* volume = notification.get<UIVolumeEntry>(UserInfoKey::volumeEntryKey);
  if (!volume) return;
  const QString disk = QString::fromStdString(volume->parentName.value_or(std::string()));
  const QString former = formatDiskFormat(QString::fromStdString(volume->filesystemName.value_or(std::string())));
  QString message = text("The disk '%@' has been successfully converted to ExFAT from %@");
  message.replace(message.indexOf(QLatin1String("%@")), 2, disk);
  message.replace(message.indexOf(QLatin1String("%@")), 2, former);
  // A conversion that is done all the same says what is left to do.
  if (const auto* note = notification.get<int64_t>(UserInfoKey::fat2ExFatNoteKey))
    message += QStringLiteral("\n") + text(MessageInfo::getFat2ExFatErrorInfoDetailMessage(*note));
  setAttributedString(messageTextView_, sfProFont(13), message, QColor(colorWithHex(grayColorHex)));
  messageTextView_->setAlignment(Qt::AlignHCenter);
}

// --- failure -------------------------------------------------------------------------------

Fat2ExFatConvertFailedViewController::Fat2ExFatConvertFailedViewController(QWidget* parent)
    : Fat2ExFatEndStepViewController(S::fat2ExFatConvertFailedVC, "icon_external_failed", parent),
      messageLabel_(addLabel(sfProFont(13), grayColorHex, Qt::AlignHCenter | Qt::AlignTop)),
      detailLabel_(addLabel(sfProFont(12), grayColorHex, Qt::AlignHCenter | Qt::AlignTop)) {
  messageLabel_->setWordWrap(true);
  messageLabel_->setGeometry((kWidth - kTextWidth) / 2, kTextTop, kTextWidth, kTextHeight);
  detailLabel_->hide();
  changeTextDisplay();
}

void Fat2ExFatConvertFailedViewController::changeTextDisplay() { setTitles("Operation not possible now", "Close"); }

void Fat2ExFatConvertFailedViewController::viewWillAppear() {
  observe(NotificationName::fat2ExFatFailed, [this](const vc::Notification& n) { fat2ExFatFailed(n); });
}

void Fat2ExFatConvertFailedViewController::fat2ExFatFailed(const vc::Notification& notification) {
  std::string report;
  const auto* volume = notification.get<UIVolumeEntry>(UserInfoKey::volumeEntryKey);
  const auto* code = notification.get<int64_t>(UserInfoKey::fat2ExFatFailedReasonKey);
  if (volume && code && std::llabs(*code) == kNfsServiceCode) {
    int32_t kind = 0;
    std::optional<std::string> served;
    if (services_.nfsVolumeOfDisk) served = services_.nfsVolumeOfDisk(volume->diskIdentifier.value_or(""), &kind);
    const QString id = QString::fromStdString(served.value_or(std::string()));
    QString sentence;
    if (kind == 1) sentence = text("Please try again after locking BitLocker volume [%@] on disk");
    else if (kind == 2) sentence = text("Please try again after disabling the write capability of NTFS volume [%@] on disk");
    if (sentence.isEmpty()) {
      messageLabel_->setText(text("Unknown"));
    } else {
      sentence.replace(QStringLiteral("%@"), id);
      messageLabel_->setText(sentence);
      report = sentence.toStdString();
    }
  } else if (volume && code) {
    const QString english = MessageInfo::getFat2ExFatErrorInfoDetailMessage(*code);
    messageLabel_->setText(text(english));
    report = english.toStdString();
  }
  const auto* detail = notification.get<QString>(UserInfoKey::fat2ExFatFailedDetailKey);
  showDetail(detail ? *detail : QString());
  if (services_.taskModule) services_.taskModule->SendEndInfo(false, report);
}

void Fat2ExFatConvertFailedViewController::showDetail(const QString& detail) {
  QString sentence = detail.trimmed();
  if (!sentence.isEmpty()) {
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(QLatin1Char('.'))) sentence += QLatin1Char('.');
  }
  bool cut = false;
  const QString lines = wrapWithEllipsis(sentence, kTextWidth, detailLabel_->font(), kDetailLines, &cut);
  detailLabel_->setText(lines);
  detailLabel_->setToolTip(cut ? sentence : QString());
  const int top = kTextTop + messageLabel_->heightForWidth(kTextWidth) + kDetailGap;
  const int height = QFontMetrics(detailLabel_->font()).lineSpacing() * int(lines.count(QLatin1Char('\n')) + 1);
  detailLabel_->setGeometry((kWidth - kTextWidth) / 2, top, kTextWidth, height);
  detailLabel_->setVisible(!sentence.isEmpty());
}
