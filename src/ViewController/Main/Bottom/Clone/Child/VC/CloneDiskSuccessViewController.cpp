#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskSuccessViewController.h"

#include <QLabel>
#include <QTextCharFormat>
#include <QTextCursor>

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
#include "Kit/Scheduler.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

CloneDiskSuccessViewController::CloneDiskSuccessViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : CloneStepViewController(env, parent),
      icon_(new vc::kit::ImageView(this)),
      title_(new QLabel(this)),
      message_(new MessageTextView(this)),
      done_(new HighLightButton(this)) {
  CloneLook::styleLabel(title_, sfProBoldFont(18), blackColorHex);
  title_->setAlignment(Qt::AlignCenter);
  CloneLook::styleText(message_, sfProFont(13), grayColorHex, Qt::AlignHCenter);
  CloneLook::stylePrimary(done_, sfProBoldFont(13), QStringLiteral("Done"));
  connect(done_, &HighLightButton::clicked, this, [this] { doneButtonClicked(); });
  resize(940, 720);
}

void CloneDiskSuccessViewController::resizeEvent(QResizeEvent*) {
  const int w = width();
  icon_->setGeometry((w - 120) / 2, 170, 120, 120);
  title_->setGeometry(40, 318, w - 80, 26);
  message_->setGeometry((w - 520) / 2, 356, 520, 60);
  done_->setGeometry((w - 140) / 2, 450, 140, 32);
}

void CloneDiskSuccessViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  observe(NotificationName::diskCloneSuccessed, [this](const vc::Notification& n) { diskCloneSuccessed(n); });
  if (env_.defaults->get(DefaultsKeys::shutDownAfterCloneProcessCompleted)) {
    auto open = env_.openShutDownCountdown;
    env_.scheduler->after(vc::kit::Ms(kShutDownDelayMs), nullptr, [open] { open(); });
  }
}

void CloneDiskSuccessViewController::changeTextDisplay() {
  title_->setText(text("Clone Successful"));
  done_->setCustomTitle(text("Done"));
}

void CloneDiskSuccessViewController::diskCloneSuccessed(const vc::Notification& notification) {
  const auto* type = notification.get<CloneDiskType>(UserInfoKey::cloneDiskTypeKey);
  const auto* source = notification.get<UIDiskEntry>(UserInfoKey::sourceDiskEntryKey);
  const auto* target = notification.get<UIDiskEntry>(UserInfoKey::targetDiskEntryKey);
  if (type && source && target) {
    iconName_ = QString::fromLatin1(*type == CloneDiskType::os ? "icon_Internal_successful" : "icon_external_successful");
    icon_->setNamedImage(iconName_, vc::kit::Bundle::main());
    QString first = text("We have successfully cloned the container '%@' to ");
    first.replace(first.indexOf(QLatin1String("%@")), 2, QString::fromStdString(source->diskName.value_or("")));
    QString second = text("'%@'");
    second.replace(second.indexOf(QLatin1String("%@")), 2, QString::fromStdString(target->diskName.value_or("")));
    message_->setString(first + second);
    QTextCursor cursor(message_->document());
    QTextCharFormat grey, blue;
    grey.setForeground(CloneLook::hex(grayColorHex));
    blue.setForeground(CloneLook::hex(osInstallerHoverBgHex));
    cursor.setPosition(0);
    cursor.setPosition(int(first.size()), QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(grey);
    cursor.setPosition(int(first.size()));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(blue);
  }
  taskCompeted();
}

void CloneDiskSuccessViewController::taskCompeted() {
  env_.defaults->set(DefaultsKeys::isTasking, false);
  env_.defaults->set(DefaultsKeys::taskingName, QString());
}

void CloneDiskSuccessViewController::doneButtonClicked() {
  if (std::shared_ptr<DeviceModule> device = env_.deviceModule()) device->ResumeDevMonitor();
  env_.center->post(NotificationName::diskCloneJumpVC,
                    {{UserInfoKey::fromIndex, CloneDiskStepType::cloneDiskSuccessVC},
                     {UserInfoKey::toIndex, CloneDiskStepType::cloneDiskVC}});
}
