#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerRow.h"

#include <QEvent>

#include <cstdio>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/ColorExtension.h"
#include "Extension/Localize.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "Platform/Dispatch.h"
#include "LogicalLayer/InfoLogModule/BitLockerInfo.h"
#include "Tools/MessageInfo.h"
#include "View/FunctionEntranceRowView.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWriteRow.h"

namespace {

constexpr const char* kIcon = "icon_function_bitLocker";
constexpr const char* kTaskingName = "Unlock";

std::string errorText(int64_t code) { return MessageInfo::getBitLockerErrorInfoDetailMessage(code).toStdString(); }

}  // namespace

EntranceBitLockerRow::EntranceBitLockerRow(EntranceFeatureHost& host, EntranceServices services,
                                           std::shared_ptr<EntranceBitLockerManager> manager,
                                           EntranceNtfsWriteRow* ntfsRow,
                                           QObject* parent)
    : QObject(parent),
      host_(host),
      services_(std::move(services)),
      manager_(std::move(manager)),
      ntfsRow_(ntfsRow),
      prompts_(host, services_, this),
      turnOffRow_(vc::kit::createFromNib<FunctionEntranceRowView>().release()),
      unlockRow_(vc::kit::createFromNib<FunctionEntranceRowView>().release()),
      overlay_(vc::kit::createFromNib<NTFSConvertAnimationView>().release()),
      tips_(vc::kit::createFromNib<UnlockBitLockerTipsView>().release()) {
  turnOffRow_->clickButton()->installEventFilter(this);
}

EntranceBitLockerRow::~EntranceBitLockerRow() {
  for (QWidget* w : std::initializer_list<QWidget*>{overlay_, tips_, turnOffRow_, unlockRow_}) {
    if (w && !w->parentWidget()) delete w;
  }
}

void EntranceBitLockerRow::useRowViews(FunctionEntranceRowView* turnOff, FunctionEntranceRowView* unlock) {
  auto swap = [](QPointer<FunctionEntranceRowView>& mine, FunctionEntranceRowView* given) {
    if (!given || given == mine) return false;
    if (mine && !mine->parentWidget()) delete mine.data();
    mine = given;
    return true;
  };
  if (turnOffRow_) turnOffRow_->clickButton()->removeEventFilter(this);
  swap(turnOffRow_, turnOff);
  swap(unlockRow_, unlock);
  turnOffRow_->clickButton()->installEventFilter(this);
}

// --- rows --------------------------------------------------------------------------

bool EntranceBitLockerRow::isUnlocked() const {
  auto volume = host_.volumeEntry();
  return volume && volume->mountStatus == UIVolumeEntry::kMountedByNfsService;
}

FunctionEntranceRowView* EntranceBitLockerRow::getDiskTurnOffEntranceRowView() {
  turnOffRow_->iconImageView()->setNamedImage(QString::fromLatin1(kIcon), vc::kit::Bundle::main());
  setButtonTitleFromVluomeState();
  turnOffRow_->setIsBitLockerItem(true);
  QPointer<EntranceBitLockerRow> self(this);
  turnOffRow_->buttonOnClick = [self] {
    if (self) self->actionClicked();
  };
  turnOffRow_->unlockButtonClick = [self] {
    if (self) self->unlockButtonClicked();
  };
  return turnOffRow_;
}

void EntranceBitLockerRow::setButtonTitleFromVluomeState() {
  const bool unlocked = isUnlocked();
  turnOffRow_->titleLabel()->setTextWithEllipsis(
      localize(unlocked ? "BitLocker volume is unlocked" : "This volume is encrypted with BitLocker"));
  turnOffRow_->setDefaultBackgroundColor(unlocked ? QColor(colorWithHex("#057AFF"))
                                                  : QColor(colorWithHex(AppConstants::whiteBgHex)));
  turnOffRow_->setDefaultTextColor(unlocked ? QColor(Qt::white) : QColor(colorWithHex(AppConstants::blackColorHex)));
  turnOffRow_->setBorderWidth(1.0);
  turnOffRow_->setButtonTitle(localize(unlocked ? "Lock" : "Unlock"));
}

FunctionEntranceRowView* EntranceBitLockerRow::getDiskUnlockEntranceRowView() {
  unlockRow_->titleLabel()->setTextWithEllipsis(localize("disk Unlock"));
  unlockRow_->iconImageView()->setNamedImage(QString::fromLatin1(kIcon), vc::kit::Bundle::main());
  unlockRow_->setButtonTitle(localize("Unlock"));
  unlockRow_->setIsBitLockerItem(false);
  QPointer<EntranceBitLockerRow> self(this);
  unlockRow_->buttonOnClick = [self] {
    std::puts("disk Unlock");
    if (self) self->postAddNewVC("diskUnlock");
  };
  return unlockRow_;
}

void EntranceBitLockerRow::postAddNewVC(const char* type) {
  services_.center->post(NotificationName::diskFunctionEntranceAddNewVC,
                         {{UserInfoKey::diskFunctionEntranceTypeKey, std::string(type)}});
}

void EntranceBitLockerRow::actionClicked() {
  std::puts("unlock");
  removeUnlockBitLockerTipsView();
  if (probing_) return;
  if (isUnlocked()) bitlockerLock();
  else bitlockerUnlock();
}

// --- requests ------------------------------------------------------------------

EntranceBitLockerRow::Volume EntranceBitLockerRow::volumeOf() const {
  Volume v;
  if (auto volume = host_.volumeEntry()) {
    v.identifier = volume->diskIdentifier.value_or("");
    v.mountPoint = volume->mountPoint.value_or("");
  }
  if (!v.identifier.empty()) v.path = "/dev/" + v.identifier;
  else std::puts("error! volumeEntry is nil!");
  return v;
}

std::shared_ptr<EntranceBitLockerRequest> EntranceBitLockerRow::newRequest(const Volume& v,
                                                                         std::optional<UIDiskEntry> disk) const {
  auto request = std::make_shared<EntranceBitLockerRequest>();
  request->volumeID = v.path;
  if (auto volume = host_.volumeEntry()) request->volume = volume->volumeName.value_or("");
  if (disk) {
    request->phyDiskID = disk->diskIdentifier.value_or("");
    request->phyDiskName = disk->diskName.value_or("");
  }
  return request;
}

// What unlock and turn-off share: the recovery ids, the request made
// current, and the check with the still empty password. The check opens the
// volume, so it runs on a worker; `then` runs back here with the request's
// code set, unless the page shows another volume by then.
void EntranceBitLockerRow::prepareAndProbe(const std::shared_ptr<EntranceBitLockerRequest>& request,
                                           std::function<void()> then) {
  auto volume = host_.volumeEntry();
  if (volume && volume->bitLockerVolumeID) {
    request->recoveryID = EntranceBitLockerManager::getRecoveryKeyID(*volume->bitLockerVolumeID);
  } else {
    std::puts("error! volumeEntry is nil!");
  }
  manager_->setCurrentVolumeData(request);
  probing_ = true;
  auto post = hop_.poster();
  // The worker checks a copy: the request itself stays on this thread.
  vc::Dispatch::global().async([manager = manager_, copy = *request, request, post, self = this, then] {
    const int64_t code = manager->verifyPassword(copy);
    post([self, request, code, then] {
      self->probing_ = false;
      request->errorId = code;
      if (self->volumeOf().path == request->volumeID) then();
    });
  });
}

void EntranceBitLockerRow::presentPopup(bool isUnlock) {
  QWidget* presenting = host_.sheetPresenting();
  SheetViewController* popup = presenting ? manager_->makeCredentialPopup(isUnlock) : nullptr;
  if (!popup) {
    std::puts("no credential pop-up to show");
    return;
  }
  popup->setPreferredContentSize(QSize(kPopupWidth, kPopupHeight));
  popup_ = popup;
  services_.presenter->present(popup, presenting);
}

// --- unlock and lock -------------------------------------------------------------

void EntranceBitLockerRow::bitlockerUnlock() {
  if (!host_.volumeEntry()) return host_.deviceLeftModel();
  const Volume v = volumeOf();
  auto disk = services_.diskOfVolume ? services_.diskOfVolume(v.identifier) : std::nullopt;
  auto request = newRequest(v, disk);
  BitLockerInfo::sendClickUnlock(v.path);
  postAddNewVC("diskTurnOff");
  prepareAndProbe(request, [this, request] {
    if (request->errorId == 0) {
      services_.center->post(NotificationName::bitLockerNFSMoutStart);
      manager_->mountNFS();
      return;
    }
    BitLockerInfo::sendPopPasswordWindInfo();
    presentPopup(true);
  });
}

// The disk's record is made from the device (a served BitLocker volume's
// protectors are read from it), so it is looked up on a worker; the unmount
// starts back here, unless the page shows another volume by then.
void EntranceBitLockerRow::bitlockerLock() {
  if (!host_.volumeEntry()) return host_.deviceLeftModel();
  const Volume v = volumeOf();
  BitLockerInfo::sendClickLock(v.path);
  probing_ = true;
  auto post = hop_.poster();
  vc::Dispatch::global().async([diskOfVolume = services_.diskOfVolume, post, self = this, v] {
    auto disk = diskOfVolume ? diskOfVolume(v.identifier) : std::nullopt;
    post([self, v, disk] {
      self->probing_ = false;
      if (self->volumeOf().path == v.path) self->startLock(v, disk);
    });
  });
}

void EntranceBitLockerRow::startLock(const Volume& v, const std::optional<UIDiskEntry>& disk) {
  auto request = newRequest(v, disk);
  std::shared_ptr<EntranceBitLockerManager> manager = manager_;
  auto post = hop_.poster();
  const bool started = manager_->unmountNFS(
      *request, [request, manager, post, self = this, v](int32_t, uint64_t, int64_t value, uint32_t) {
        // The task's thread: the row only inside work given to `post`.
        if (value < 0) {
          request->errorId = value;
          manager->setCurrentVolumeData(request);
          BitLockerInfo::sendResultLock(v.identifier, false, "", "", errorText(value));
          post([self, value] { self->prompts_.showNTFSErrorCodeInfoAlert(value); });
        } else {
          BitLockerInfo::sendResultLock(v.identifier, true, "NTFS", v.mountPoint, "");
          manager->updateCache();
        }
        post([self] { self->stopNTFSUnlockConvertAnimation(true); });
      });
  if (started) startNTFSUnlockConvertAnimation();
}

void EntranceBitLockerRow::recvBitlockerUnlockResultNotification(const vc::Notification& notification) {
  const Volume v = volumeOf();
  if (const int64_t* result = notification.get<int64_t>(UserInfoKey::bitlockerNFSMoutResult)) {
    if (*result != 0) {
      std::string message;
      if (auto current = manager_->currentVolumeData()) {
        current->errorId = *result;
        message = errorText(*result);
      }
      BitLockerInfo::sendResultUnlock(v.identifier, false, "", "", message);
      services_.center->post(NotificationName::bitLockerNFSMoutFailed);
    } else {
      BitLockerInfo::sendResultUnlock(v.identifier, true, "NTFS", v.mountPoint, "");
    }
  }
  stopNTFSUnlockConvertAnimation(true);
}

void EntranceBitLockerRow::viewDidAppear() {
  if (!observers_.empty()) return;
  auto post = hop_.poster();
  observers_.push_back(services_.center->addObserver(
      NotificationName::bitLockerNFSMoutStart, [this](const vc::Notification&) { startNTFSUnlockConvertAnimation(); }));
  observers_.push_back(services_.center->addObserver(
      NotificationName::bitLockerNFSMoutResult,
      [this, post](const vc::Notification& n) { post([this, n] { recvBitlockerUnlockResultNotification(n); }); }));
}

void EntranceBitLockerRow::viewDidDisappear() { observers_.clear(); }

// --- busy state --------------------------------------------------------------------

void EntranceBitLockerRow::startNTFSUnlockConvertAnimation() {
  hop_.post([this] {
    services_.center->post(NotificationName::sideBarAddMaskView);
    if (services_.coreService) services_.coreService->preventSystemSleep();
    services_.defaults->set(DefaultsKeys::isTasking, true);
    services_.defaults->set(DefaultsKeys::taskingName, QString::fromLatin1(kTaskingName));
    if (services_.pauseDevMonitor) services_.pauseDevMonitor();
    overlay_->setParent(turnOffRow_);
    overlay_->setGeometry(turnOffRow_->clickButton()->geometry());
    overlay_->show();
    overlay_->raise();
    overlay_->startAnimation();
    turnOffRow_->clickButton()->setEnabled(false);
  });
}

void EntranceBitLockerRow::stopNTFSUnlockConvertAnimation(bool bDiskChanged) {
  hop_.post([this, bDiskChanged] {
    overlay_->stopAnimation();
    overlay_->hide();
    overlay_->setParent(nullptr);
    turnOffRow_->clickButton()->setEnabled(true);
    setButtonTitleFromVluomeState();
    if (services_.resumeDevMonitor) services_.resumeDevMonitor();
    if (services_.coreService) services_.coreService->recoverSystemSleep();
    services_.defaults->set(DefaultsKeys::isTasking, false);
    services_.defaults->set(DefaultsKeys::taskingName, QString());
    // The device model makes its records anew from the devices: not here.
    if (bDiskChanged) vc::Dispatch::global().async([manager = manager_] { manager->updateCache(); });
    services_.center->post(NotificationName::sideBarRemoveMaskView);
  });
}

bool EntranceBitLockerRow::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the button's last events come while its row is part-way
  // through its destruction, no longer a row to look into.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && turnOffRow_ &&
      watched == turnOffRow_->clickButton() && overlay_ && overlay_->parentWidget() == turnOffRow_) {
    overlay_->setGeometry(turnOffRow_->clickButton()->geometry());
  }
  return QObject::eventFilter(watched, event);
}
