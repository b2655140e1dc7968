#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskFailedViewController.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Tools/MessageInfo.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

CloneDiskFailedViewController::CloneDiskFailedViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : CloneStepViewController(env, parent),
      icon_(new vc::kit::ImageView(this)),
      title_(new QLabel(this)),
      message_(new QLabel(this)),
      close_(new HighLightButton(this)) {
  CloneLook::styleLabel(title_, sfProBoldFont(18), blackColorHex);
  title_->setAlignment(Qt::AlignCenter);
  CloneLook::styleLabel(message_, sfProFont(13), grayColorHex);
  message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);
  CloneLook::stylePrimary(close_, sfProBoldFont(13), QStringLiteral("Close"));
  connect(close_, &HighLightButton::clicked, this, [this] { closeButtonClicked(); });
  resize(940, 720);
}

void CloneDiskFailedViewController::resizeEvent(QResizeEvent*) {
  const int w = width();
  icon_->setGeometry((w - 120) / 2, 170, 120, 120);
  title_->setGeometry(40, 318, w - 80, 26);
  message_->setGeometry((w - 520) / 2, 356, 520, 80);  // five lines: a reason that names an EFI path runs long
  close_->setGeometry((w - 140) / 2, 450, 140, 32);
}

void CloneDiskFailedViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  observe(NotificationName::diskCloneFailed, [this](const vc::Notification& n) { diskCloneFailed(n); });
}

void CloneDiskFailedViewController::changeTextDisplay() {
  title_->setText(text("An error occurred while cloning"));
  close_->setCustomTitle(text("Close"));
}

void CloneDiskFailedViewController::diskCloneFailed(const vc::Notification& notification) {
  iconName_ = QStringLiteral("icon_Internal_failed");
  QString reason;
  const auto* code = notification.get<int64_t>(UserInfoKey::cloneDiskFailedReasonKey);
  const auto* type = code ? notification.get<CloneDiskType>(UserInfoKey::cloneDiskTypeKey) : nullptr;
  if (type && *type == CloneDiskType::os) {
    reason = MessageInfo::getOSCloneErrorInfoDetailMessage(*code);
  } else if (type) {
    iconName_ = QStringLiteral("icon_external_failed");
    reason = MessageInfo::getDiskCloneErrorInfoDetailMessage(*code);
  }
  icon_->setNamedImage(iconName_, vc::kit::Bundle::main());
  // A sentence that names something (an EFI folder or file) gets it from the
  // engine; any other gets what the engine found beside it, in its words (the
  // write a disk did not take).
  const auto* detail = notification.get<QString>(UserInfoKey::cloneDiskFailedDetailKey);
  const QString named = detail ? *detail : QString();
  const auto withDetail = [&named](QString sentence) {
    if (sentence.contains(QStringLiteral("%@"))) return sentence.replace(QStringLiteral("%@"), named);
    return named.isEmpty() ? sentence : sentence + QStringLiteral(" (") + named + QStringLiteral(")");
  };
  message_->setText(withDetail(env_.text(reason)));
  taskCompeted();
  env_.taskModule->SendEndInfo(false, withDetail(reason).toStdString());
}

void CloneDiskFailedViewController::taskCompeted() {
  env_.defaults->set(DefaultsKeys::isTasking, false);
  env_.defaults->set(DefaultsKeys::taskingName, QString());
}

void CloneDiskFailedViewController::closeButtonClicked() {
  if (std::shared_ptr<DeviceModule> device = env_.deviceModule()) device->ResumeDevMonitor();
  env_.center->post(NotificationName::diskCloneJumpVC, {{UserInfoKey::fromIndex, CloneDiskStepType::cloneDiskFailedVC},
                                                        {UserInfoKey::toIndex, CloneDiskStepType::cloneDiskVC}});
}
