#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSuccessViewController.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/UserInfoKeys.h"
#include "Device/OsNameHelper.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "Kit/Layer.h"
#include "Kit/QtMainQueue.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Tools/IconHelper.h"
#include "View/BorderButton.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {

constexpr QSize kMacPicture(120, 80);
constexpr QSize kChoicePicture(56, 56);
constexpr int kButtonWidth = 140;
constexpr int kButtonHeight = 32;

QWidget* panel(QWidget* parent, const char* colorHex) {
  auto* view = new vc::kit::View(parent);
  view->layer().setBackgroundColor(CloneLook::hex(colorHex));
  view->layer().setCornerRadius(radius8);
  return view;
}

QLabel* label(QWidget* parent, const QFont& font, const char* colorHex) {
  auto* l = new QLabel(parent);
  CloneLook::styleLabel(l, font, colorHex);
  l->setAlignment(Qt::AlignCenter);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QLabel* picture(QWidget* parent, const char* name, QSize size) {
  auto* view = new QLabel(parent);
  view->setPixmap(QPixmap::fromImage(vc::kit::Bundle::main().image(QString::fromLatin1(name), size)));
  view->setAlignment(Qt::AlignCenter);
  return view;
}

// A hint under a Mac's picture: one line, cut with "…", the whole text in its tool tip.
CanTruncatedTextField* hint(QWidget* parent) {
  auto* field = new CanTruncatedTextField(parent);
  field->setCustomFont(sfProFont(12));
  field->setCustomTextColor(CloneLook::hex(grayColorHex));
  field->setCustomAlignment(Qt::AlignHCenter);
  return field;
}

}  // namespace

OSInstallerSuccessViewController::OSInstallerSuccessViewController(const OSInstallerScreenEnvironment& env,
                                                                   QWidget* parent)
    : OSInstallerStepViewController(env, parent),
      successTitleLabel_(label(this, sfProBoldFont(18), blackColorHex)),
      hintLabel_(label(this, sfProFont(12), grayColorHex)),
      osIconImageView_(new QLabel(this)),
      osNameLabel_(label(this, sfProMediumFont(14), blackColorHex)),
      leftContainerView_(panel(this, "#F4F6F8")),
      rightContainerView_(panel(this, "#F4F6F8")),
      osContainerView_(panel(this, "#E1E6EC")),
      macbookImageView_(picture(leftContainerView_, "icon_macbook", kMacPicture)),
      macbookLabel_(label(leftContainerView_, sfProFont(12), blackColorHex)),
      touchIDLabel_(hint(leftContainerView_)),
      iMacImageView_(picture(rightContainerView_, "icon_imac", kMacPicture)),
      iMacLabel_(label(rightContainerView_, sfProFont(12), blackColorHex)),
      powerLabel_(hint(rightContainerView_)),
      machintoshImageView_(picture(osContainerView_, "icon_macintosh", kChoicePicture)),
      machintoshLabel_(label(osContainerView_, sfProMediumFont(12), blackColorHex)),
      installOSImageView_(picture(osContainerView_, "icon_install macos", kChoicePicture)),
      installOSLabel_(label(osContainerView_, sfProMediumFont(12), blackColorHex)),
      optionsImageView_(picture(osContainerView_, "icon_options", kChoicePicture)),
      optionsLabel_(label(osContainerView_, sfProMediumFont(12), blackColorHex)),
      doneButton_(new HighLightButton(this)),
      continueButton_(new BorderButton(this)) {
  hintLabel_->setWordWrap(true);
  osIconImageView_->setAlignment(Qt::AlignCenter);
  CloneLook::stylePrimary(doneButton_, sfProBoldFont(13), QStringLiteral("Done"));
  connect(doneButton_, &HighLightButton::clicked, this, [this] { doneButtonClicked(); });
  styleContinueButton();
  resize(940, 720);
}

void OSInstallerSuccessViewController::styleContinueButton() {
  continueButton_->setFocusPolicy(Qt::NoFocus);
  const QColor white = CloneLook::hex(whiteBgHex);
  continueButton_->setNormalBackgroundColor(white);
  continueButton_->setHoverBackgroundColor(white);
  continueButton_->setPressedBackgroundColor(white);
  continueButton_->setDisabledBackgroundColor(white);
  continueButton_->setTitleFont(sfProBoldFont(12));
  continueButton_->setTitleColor(CloneLook::hex(blackColorHex));
  continueButton_->setCustomTitle(QStringLiteral("Continue"));
  continueButton_->setCornerRadius(kContinueRadius);
  QColor border = CloneLook::hex(blackBgHex);
  border.setAlphaF(0.2);
  continueButton_->setBorderColor(border);
  continueButton_->setBorderWidth(kContinueBorderWidth);
  continueButton_->layer().setMasksToBounds(true);
}

void OSInstallerSuccessViewController::resizeEvent(QResizeEvent*) { layoutParts(); }

void OSInstallerSuccessViewController::layoutParts() {
  const int cx = width() / 2;
  successTitleLabel_->setGeometry(40, 48, width() - 80, 28);
  hintLabel_->setGeometry(cx - 300, 82, 600, 36);
  osIconImageView_->setGeometry(cx - 36, 130, 72, 72);
  osNameLabel_->setGeometry(cx - 250, 206, 500, 22);
  leftContainerView_->setGeometry(cx - 290, 246, 280, 170);
  rightContainerView_->setGeometry(cx + 10, 246, 280, 170);
  layoutMacPanel(leftContainerView_, macbookImageView_, macbookLabel_, touchIDLabel_);
  layoutMacPanel(rightContainerView_, iMacImageView_, iMacLabel_, powerLabel_);
  osContainerView_->setGeometry(cx - 290, 432, 580, 116);
  const int column = osContainerView_->width() / 3;
  const std::pair<QLabel*, QLabel*> choices[] = {
      {machintoshImageView_, machintoshLabel_}, {installOSImageView_, installOSLabel_}, {optionsImageView_, optionsLabel_}};
  for (int i = 0; i < 3; ++i) {
    choices[i].first->setGeometry(i * column, 16, column, kChoicePicture.height());
    choices[i].second->setGeometry(i * column + 8, 80, column - 16, 20);
  }
  const int buttonsTop = height() - 110;
  continueButton_->setGeometry(cx - kButtonWidth - 10, buttonsTop, kButtonWidth, kButtonHeight);
  doneButton_->setGeometry(cx + 10, buttonsTop, kButtonWidth, kButtonHeight);
}

void OSInstallerSuccessViewController::layoutMacPanel(QWidget* panel, QLabel* picture, QLabel* caption, QLabel* hint) {
  picture->setGeometry(0, 16, panel->width(), kMacPicture.height());
  caption->setGeometry(10, 104, panel->width() - 20, 20);
  hint->setGeometry((panel->width() - kHintWidth) / 2, 130, kHintWidth, 20);
}

void OSInstallerSuccessViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  observe(NotificationName::osInstallerCloningVCSendOsNameToSuccessVC,
          [this](const vc::Notification& n) { osInstallerCloningVCSendOsNameToSuccessVC(n); });
  if (!env_.defaults->get(DefaultsKeys::shutDownAfterOSInstallerProcessCompleted)) return;
  // The shutdown was asked for: leaving the screen (another feature, Done)
  // must not drop it, so the delay is not tied to the screen.
  env_.scheduler->after(vc::kit::Ms(kShutDownDelayMs), nullptr, [open = env_.openShutDownCountdown] { open(); });
}

void OSInstallerSuccessViewController::changeTextDisplay() {
  successTitleLabel_->setText(text("Creation Successful"));
  hintLabel_->setText(text("To power on, press and hold the power button. You can also use an external disk to start "
                           "the Mac for system installation"));
  macbookLabel_->setText(text("Mac notebook"));
  touchIDLabel_->setTextWithEllipsis(text("Touch ID/Power button"));
  iMacLabel_->setText(text("Mac desktop"));
  powerLabel_->setTextWithEllipsis(text("Hold on Power button"));
  machintoshLabel_->setText(text("Macintosh HD"));
  installOSLabel_->setText(text("Install macOS"));
  optionsLabel_->setText(text("Options"));
  doneButton_->setCustomTitle(text("Done"));
  continueButton_->setCustomTitle(text("Continue"));
}

void OSInstallerSuccessViewController::osInstallerCloningVCSendOsNameToSuccessVC(const vc::Notification& n) {
  if (const auto* given = n.get<QString>(UserInfoKey::osInstallerOsNameKey)) {
    // A catalog title ("macOS Big Sur") and a bundle identifier ("…macOSBigSur") name it alike.
    const QString name = QString(*given).remove(QLatin1Char(' '));
    const QImage icon = vc::kit::Bundle::main().image(IconHelper::getIconImageWithOSName(name), QSize(72, 72));
    osIconImageView_->setPixmap(QPixmap::fromImage(icon));
    osNameLabel_->setText(QStringLiteral("Install ") + OsNameHelper::getWholeSystemNameWithOsName(name));
  }
  taskCompeted();
}

void OSInstallerSuccessViewController::taskCompeted() {
  env_.defaults->set(DefaultsKeys::isTasking, false);
  env_.defaults->set(DefaultsKeys::taskingName, QString());
}

void OSInstallerSuccessViewController::doneButtonClicked() {
  if (std::shared_ptr<DeviceModule> device = env_.deviceModule()) device->ResumeDevMonitor();
  env_.center->post(NotificationName::osInstallerJumpVC,
                    {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerSuccessVC},
                     {UserInfoKey::toIndex, OSInstallerStepType::osInstallerSelectOSVC}});
}
