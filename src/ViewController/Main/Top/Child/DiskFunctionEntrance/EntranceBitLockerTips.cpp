// EntranceBitLockerRow, the tip strip of the unlock button and the start of
// the turn-off from it.
#include <cstdio>

#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/StepJump.h"
#include "LogicalLayer/InfoLogModule/BitLockerInfo.h"
#include "View/FunctionEntranceRowView.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerRow.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWriteRow.h"

void EntranceBitLockerRow::unlockButtonClicked() {
  std::puts("BitLocker unlockButton Click");
  // Not while the NTFS write row of this page is busy.
  FunctionEntranceRowView* ntfs = ntfsRow_ ? ntfsRow_->ntfsWriteEntranceRowView() : nullptr;
  if (!ntfs || ntfs->clickButton()->isEnabled()) addUnlockBitLockerTipsView();
}

void EntranceBitLockerRow::addUnlockBitLockerTipsView() {
  QWidget* page = host_.pageView();
  QWidget* unlock = turnOffRow_->unlockButton();
  if (!page || !tips_) return;
  tips_->setParent(page);
  tips_->setDelegate(this);
  const QPoint bottomRight = unlock->mapTo(page, QPoint(unlock->width(), unlock->height()));
  const int right = bottomRight.x() + kTipsRightOverhang;
  tips_->setGeometry(right - UnlockBitLockerTipsView::kWidth, bottomRight.y() + kTipsGap,
                     UnlockBitLockerTipsView::kWidth, UnlockBitLockerTipsView::kHeight);
  tips_->show();
  tips_->raise();
}

void EntranceBitLockerRow::removeUnlockBitLockerTipsView() {
  if (!tips_ || !tips_->parentWidget()) return;
  tips_->hide();
  tips_->setParent(nullptr);
}

void EntranceBitLockerRow::pageMouseDown(const QPoint& pagePoint) {
  if (tips_ && tips_->parentWidget() && !tips_->geometry().contains(pagePoint)) removeUnlockBitLockerTipsView();
}

void EntranceBitLockerRow::turnItOffButtonClick() { hideUnlockBitLockerTipsView(); }

void EntranceBitLockerRow::hideUnlockBitLockerTipsView() {
  removeUnlockBitLockerTipsView();
  std::puts("Turn Off");
  if (probing_) return;
  if (!host_.volumeEntry()) return host_.deviceLeftModel();
  const Volume v = volumeOf();
  // The turn-off names the disk the page knows, which a volume's page only
  // knows after an NTFS write action of its own.
  auto disk = host_.diskEntry();
  auto request = newRequest(v, disk ? std::optional<UIDiskEntry>(*disk) : std::nullopt);
  BitLockerInfo::sendClickTurnOnButtonInfo(v.path);
  postAddNewVC("diskTurnOff");
  prepareAndProbe(request, [this, request] {
    if (request->errorId == 0) {
      postStepJump(NotificationName::bitLockerFunctionContainerPushVC, BitLockerStepType::BitLockerEntranceVC,
                   BitLockerStepType::BitLockerConfirmVC, *services_.center);
      services_.center->post(NotificationName::sideBarAddMaskView);
      return;
    }
    BitLockerInfo::sendPopPasswordWindInfo();
    presentPopup(false);
  });
}
