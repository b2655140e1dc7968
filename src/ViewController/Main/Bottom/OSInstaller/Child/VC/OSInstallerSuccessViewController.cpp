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
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {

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
  l->setWordWrap(true);
  return l;
}

}  // namespace

OSInstallerSuccessViewController::OSInstallerSuccessViewController(const OSInstallerScreenEnvironment& env,
                                                                   QWidget* parent)
    : OSInstallerStepViewController(env, parent),
      successTitleLabel_(label(this, sfProBoldFont(18), blackColorHex)),
      hintLabel_(label(this, sfProFont(12), grayColorHex)),
      osContainerView_(panel(this, "#E1E6EC")),
      osIconImageView_(new QLabel(osContainerView_)),
      osNameLabel_(label(osContainerView_, sfProMediumFont(13), blackColorHex)),
      leftContainerView_(panel(this, "#F4F6F8")),
      rightContainerView_(panel(this, "#F4F6F8")),
      macbookLabel_(label(leftContainerView_, sfProFont(12), blackColorHex)),
      touchIDLabel_(label(leftContainerView_, sfProFont(12), grayColorHex)),
      iMacLabel_(label(rightContainerView_, sfProFont(12), blackColorHex)),
      powerLabel_(label(rightContainerView_, sfProFont(12), grayColorHex)),
      doneButton_(new HighLightButton(this)) {
  osIconImageView_->setAlignment(Qt::AlignCenter);
  osNameLabel_->setTextFormat(Qt::PlainText);
  CloneLook::stylePrimary(doneButton_, sfProBoldFont(13), QStringLiteral("Done"));
  connect(doneButton_, &HighLightButton::clicked, this, [this] { doneButtonClicked(); });
  resize(940, 720);
}

void OSInstallerSuccessViewController::resizeEvent(QResizeEvent*) {
  const int cx = width() / 2;
  successTitleLabel_->setGeometry(40, 60, width() - 80, 28);
  hintLabel_->setGeometry(cx - 300, 96, 600, 36);
  osContainerView_->setGeometry(cx - 130, 160, 260, 150);
  osIconImageView_->setGeometry(0, 18, 260, 80);
  osNameLabel_->setGeometry(10, 104, 240, 36);
  leftContainerView_->setGeometry(cx - 290, 340, 280, 120);
  rightContainerView_->setGeometry(cx + 10, 340, 280, 120);
  for (QWidget* side : {leftContainerView_, rightContainerView_}) {
    const auto labels = side->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    labels[0]->setGeometry(10, 24, 260, 20);
    labels[1]->setGeometry(10, 56, 260, 40);
  }
  doneButton_->setGeometry(cx - 70, height() - 110, 140, 32);
}

void OSInstallerSuccessViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  observe(NotificationName::osInstallerCloningVCSendOsNameToSuccessVC,
          [this](const vc::Notification& n) { osInstallerCloningVCSendOsNameToSuccessVC(n); });
  if (!env_.defaults->get(DefaultsKeys::shutDownAfterOSInstallerProcessCompleted)) return;
  env_.scheduler->after(vc::kit::Ms(kShutDownDelayMs), this, [open = env_.openShutDownCountdown] { open(); });
}

void OSInstallerSuccessViewController::changeTextDisplay() {
  successTitleLabel_->setText(text("Creation Successful"));
  hintLabel_->setText(text("To power on, press and hold the power button. You can also use an external disk to start "
                           "the Mac for system installation"));
  macbookLabel_->setText(text("Mac notebook"));
  touchIDLabel_->setText(text("Touch ID/Power button"));
  iMacLabel_->setText(text("Mac desktop"));
  powerLabel_->setText(text("Hold on Power button"));
  doneButton_->setCustomTitle(text("Done"));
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
