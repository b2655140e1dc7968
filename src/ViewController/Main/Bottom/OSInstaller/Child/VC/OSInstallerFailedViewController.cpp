#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerFailedViewController.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Tools/MessageInfo.h"
#include "View/HighLightButton.h"
#include "View/TextTruncation.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

OSInstallerFailedViewController::OSInstallerFailedViewController(const OSInstallerScreenEnvironment& env,
                                                                 QWidget* parent)
    : OSInstallerStepViewController(env, parent),
      iconView_(new QLabel(this)),
      failTitleLabel_(new QLabel(this)),
      messageLabel_(new QLabel(this)),
      detailLabel_(new QLabel(this)),
      closeButton_(new HighLightButton(this)) {
  iconView_->setPixmap(QPixmap::fromImage(CloneLook::sign("#FF453A", QLatin1Char('!')).scaled(72, 72)));
  iconView_->setAlignment(Qt::AlignCenter);
  CloneLook::styleLabel(failTitleLabel_, sfProBoldFont(18), blackColorHex);
  CloneLook::styleLabel(messageLabel_, sfProFont(13), grayColorHex);
  for (QLabel* label : {failTitleLabel_, messageLabel_}) label->setAlignment(Qt::AlignCenter);
  messageLabel_->setWordWrap(true);
  messageLabel_->setTextFormat(Qt::PlainText);
  // Paths and names in the reason are outside input: plain text, lines fitted here.
  CloneLook::styleLabel(detailLabel_, sfProFont(12), grayColorHex);
  detailLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  detailLabel_->setTextFormat(Qt::PlainText);
  detailLabel_->hide();
  CloneLook::stylePrimary(closeButton_, sfProBoldFont(13), QStringLiteral("Close"));
  connect(closeButton_, &HighLightButton::clicked, this, [this] { closeButtonClicked(); });
  resize(940, 720);
}

void OSInstallerFailedViewController::resizeEvent(QResizeEvent*) {
  const int top = height() / 2 - 150;
  iconView_->setGeometry((width() - 72) / 2, top, 72, 72);
  failTitleLabel_->setGeometry(40, top + 96, width() - 80, 26);
  messageLabel_->setGeometry((width() - 560) / 2, top + 130, 560, 40);
  const int lines = detail_.isEmpty() ? 0 : int(detailLabel_->text().count(QLatin1Char('\n'))) + 1;
  const int detailHeight = lines ? lines * kDetailLineHeight + 8 : 0;
  detailLabel_->setGeometry((width() - kDetailWidth) / 2, top + 174, kDetailWidth, detailHeight);
  closeButton_->setGeometry((width() - 140) / 2, top + 200 + detailHeight, 140, 32);
}

void OSInstallerFailedViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  observe(NotificationName::osInstallerFailed, [this](const vc::Notification& n) { osInstallerFailed(n); });
}

void OSInstallerFailedViewController::changeTextDisplay() {
  failTitleLabel_->setText(text("Creation Failed"));
  closeButton_->setCustomTitle(text("Close"));
}

void OSInstallerFailedViewController::osInstallerFailed(const vc::Notification& notification) {
  const auto* code = notification.get<int64_t>(UserInfoKey::osInstallerFailedReasonKey);
  messageLabel_->setText(code ? env_.text(MessageInfo::getOSInstallerErrorInfoDetailMessage(*code)) : QString());
  const auto* detail = notification.get<QString>(UserInfoKey::osInstallerFailedDetailKey);
  showDetail(detail ? *detail : QString());
  taskCompeted();
}

void OSInstallerFailedViewController::showDetail(const QString& detail) {
  detail_ = detail.trimmed();
  if (!detail_.isEmpty()) detail_[0] = detail_[0].toUpper();  // a sentence on screen
  bool cut = false;
  detailLabel_->setText(wrapWithEllipsis(detail_, kDetailWidth, detailLabel_->font(), kDetailLines, &cut));
  detailLabel_->setToolTip(cut ? detail_ : QString());
  detailLabel_->setVisible(!detail_.isEmpty());
  resizeEvent(nullptr);
}

void OSInstallerFailedViewController::taskCompeted() {
  env_.defaults->set(DefaultsKeys::isTasking, false);
  env_.defaults->set(DefaultsKeys::taskingName, QString());
}

void OSInstallerFailedViewController::closeButtonClicked() {
  if (std::shared_ptr<DeviceModule> device = env_.deviceModule()) device->ResumeDevMonitor();
  env_.center->post(NotificationName::osInstallerJumpVC,
                    {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerFailedVC},
                     {UserInfoKey::toIndex, OSInstallerStepType::osInstallerSelectOSVC}});
}
