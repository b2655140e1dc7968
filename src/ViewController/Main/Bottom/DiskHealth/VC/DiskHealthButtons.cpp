// The health sheet's buttons, its drop-down disk list and closing.
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Extension/ViewExtension.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "Kit/Scheduler.h"
#include "Platform/NotificationCenter.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"

namespace {
std::string driverStartedAttribute() {
  return QJsonDocument(QJsonObject{{QStringLiteral("result"), QStringLiteral("true")}})
      .toJson(QJsonDocument::Indented)
      .toStdString();
}
}  // namespace

void DiskHealthViewController::refreshButtonClicked() {
  sendReport("Click_Refresh");
  startLoadingAnimation();
  startRotateZAnimtion(refreshImageView_, true, kRefreshTurnMs / 1000.0);
  // Without a chosen disk, the disk shown (requested last) is read again.
  const std::string identifier =
      currentDiskEntry_ ? currentDiskEntry_->diskIdentifier.value_or(std::string()) : diskIdentifierBackup_;
  std::shared_ptr<Guard> guard = guard_;
  diskHealthCore_->setPSmartInfoCallback([guard](const std::optional<DiskHealthSmartInfo>& info) {
    onMain(guard, [info](DiskHealthViewController& self) { self.showSmartInfo(info); });
    onMain(guard, [](DiskHealthViewController& self) { self.stopLoadingAnimation(); });
    onMain(guard, [](DiskHealthViewController& self) { stopRotateZAnimation(self.refreshImageView_); });
  });
  diskHealthCore_->queryDiskSmartInfo(identifier);
}

void DiskHealthViewController::verticalArrowButtonClicked() {
  if (isDiskListViewVisible_) {
    removeListView();
  } else {
    configureListView();
  }
}

void DiskHealthViewController::configureListView() {
  if (isDiskListViewVisible_) return;
  const int rows = static_cast<int>(diskListDataSourceArray_.size());
  diskListView_->setDelegate(this);
  diskListView_->setDataSourceArray(diskListDataSourceArray_);
  const QRect anchor = topBgView_->geometry();
  diskListView_->setGeometry(anchor.x(), anchor.bottom() + 1 + kListGap, anchor.width(),
                             ContentListView::listHeight(rows, kListRowLimit));
  diskListView_->raise();
  diskListView_->show();
  isDiskListViewVisible_ = true;
}

void DiskHealthViewController::removeListView() {
  diskListView_->hide();
  isDiskListViewVisible_ = false;
}

void DiskHealthViewController::clickedListViewIndex(ContentListView*, int index) {
  if (index < 0 || index >= static_cast<int>(diskEntries_.size()) || index >= diskListDataSourceArray_.size()) return;
  removeListView();
  const QString row = diskListDataSourceArray_[index];
  currentDiskLabel_->setTextWithEllipsis(row);
  setCurrentDiskEntry(diskEntries_[size_t(index)]);
  currentDiskLabel_->setTextWithEllipsis(row);
}

void DiskHealthViewController::mousePressEvent(QMouseEvent* event) {
  if (!isDiskListViewVisible_) return;
  QWidget* hit = childAt(event->position().toPoint());
  if (hit != diskListView_ && !diskListView_->isAncestorOf(hit)) removeListView();
}

void DiskHealthViewController::buttonClicked(HighLightButton* button) {
  if (button == checkAccessView_->followGuideButton()) {
    env_.showSettingGuide1();
    sendReport("Click_DisableSIP_Refer");
    return;
  }
  if (button != checkAccessView_->penddingButton()) return;
  // The install asks for the administrator and the load runs tools: both on
  // the worker, with the button off until they answer.
  checkAccessView_->penddingButton()->setEnabled(false);
  showDriverSetupFailure(false);
  struct Answers {
    bool installed = false;
    bool running = false;
  };
  auto answers = std::make_shared<Answers>();
  offMain(
      [env = env_, answers] {
        answers->installed = env.installATASmartDriver();
        env.loadATASmartDriver();
        answers->running = env.checkATASmartDriverIsRunning();
      },
      [answers](DiskHealthViewController& self) { self.penddingAnswered(answers->installed, answers->running); });
}

void DiskHealthViewController::penddingAnswered(bool installed, bool driverRunning) {
  sendReport("Result_Start_DiskHealthBGS", driverStartedAttribute());
  if (!driverRunning) {
    checkAccessView_->penddingButton()->setEnabled(true);
    // Nothing to allow when nothing was installed: the panel says so instead
    // of sending the user to the settings.
    if (!installed) return showDriverSetupFailure(true);
    env_.showSettingGuide2();
    sendReport("Click_EnableExtention_Refer");
    return;
  }
  isShowCheckAccessView(false);
  sendReport("Result_Start_DiskHealthBGS", driverStartedAttribute());
  offMain([env = env_] { env.loadATASmartDriver(); },
          [](DiskHealthViewController& self) { self.checkTheShownDiskAfterPendding(); });
}

void DiskHealthViewController::checkTheShownDiskAfterPendding() {
  // Without a chosen disk, the disk shown (the first listed) is checked.
  const std::optional<UIDiskEntry> disk =
      currentDiskEntry_ ? currentDiskEntry_
                        : (diskEntries_.empty() ? std::nullopt : std::optional<UIDiskEntry>(diskEntries_.front()));
  if (!disk) return;
  checkIsDiskSupportHealth(*disk, [this](bool supported) {
    isShowDiskHealthNotSupportView(!supported);
    if (!supported) return;
    if (currentDiskEntry_) {
      getDiskHealthData(*currentDiskEntry_);
    } else if (!diskEntries_.empty()) {
      getDiskHealthData(diskEntries_.front());
    }
    env_.scheduler->after(vc::kit::Ms(kDiskChangedDelayMs), this,
                          [this] { env_.center->post(NotificationName::diskChanged); });
  });
}

void DiskHealthViewController::dismissVC() {
  // A closed sheet follows no more changes (its own post below included).
  observers_.clear();
  env_.presenter->dismiss(this);
  env_.defaults->set(DefaultsKeys::isAlertShowing, false);
  env_.center->post(NotificationName::diskChanged);
}
