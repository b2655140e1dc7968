#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectUSBViewController.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Shared/AppConstants.h"
#include "App/ListHolders.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "Kit/QtMainQueue.h"
#include "View/BorderButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/NoUsbDeviceTipsView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OsInvalidView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBDeviceViewItem.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBListScrollView.h"

using namespace AppConstants;

namespace {
constexpr int kContainerHeight = 270;
constexpr int kContainerBottom = 152;
constexpr QSize kTipsSize(450, 170);
constexpr QSize kInvalidSize(400, 16);
}  // namespace

OSInstallerSelectUSBViewController::OSInstallerSelectUSBViewController(const OSInstallerScreenEnvironment& env,
                                                                       QWidget* parent)
    : OSInstallerStepViewController(env, parent),
      containerView_(new QWidget(this)),
      scrollView_(new USBListScrollView(containerView_)),
      noUsbDeviceTipsView_(new NoUsbDeviceTipsView(containerView_)),
      osInvalidView_(new OsInvalidView(this)),
      backButton_(new BorderButton(this)) {
  makeHeader(1);
  noUsbDeviceTipsView_->hide();
  backButton_->setTitleFont(sfProFont(13));
  backButton_->setTitleColor(CloneLook::hex(blackColorHex));
  backButton_->setDisabledTextColor(CloneLook::hex(borderButtonDisableTextColorHex));
  backButton_->setNormalBackgroundColor(CloneLook::hex(whiteBgHex));
  backButton_->setHoverBackgroundColor(CloneLook::hex(borderButtonHoverBgHex));
  backButton_->setPressedBackgroundColor(CloneLook::hex(borderButtonPressBgHex));
  backButton_->setDisabledBackgroundColor(CloneLook::hex(whiteBgHex));
  QColor border = CloneLook::hex(blackBgHex);
  border.setAlphaF(0.2);
  backButton_->setBorderColor(border);
  backButton_->setBorderWidth(1);
  backButton_->setCornerRadius(radius8);
  backButton_->setCustomTitle(QStringLiteral("Back"));
  connect(backButton_, &BorderButton::clicked, this, [this] { backButtonClicked(); });
  resize(940, 720);
  isShowOSInvalidView(false);
}

std::vector<UIDiskEntry> OSInstallerSelectUSBViewController::offeredDisks(const std::vector<UIDiskEntry>& disks) {
  std::vector<UIDiskEntry> offered;
  for (const UIDiskEntry& disk : disks) {
    if (disk.isExternal && !disk.isRunningSystem && disk.diskIdentifier) offered.push_back(disk);
  }
  return offered;
}

int OSInstallerSelectUSBViewController::containerWidth(size_t count) {
  switch (count) {
    case 1: return 260;
    case 2: return 500;
    case 3: return 740;
    default: return 840;
  }
}

void OSInstallerSelectUSBViewController::resizeEvent(QResizeEvent*) { layoutParts(); }

void OSInstallerSelectUSBViewController::layoutParts() {
  layoutHeader();
  const int w = containerWidth(diskEntries_.size());
  containerView_->setGeometry((width() - w) / 2, height() - kContainerBottom - kContainerHeight, w, kContainerHeight);
  scrollView_->setGeometry(containerView_->rect());
  noUsbDeviceTipsView_->setGeometry(QRect(QPoint((w - kTipsSize.width()) / 2, (kContainerHeight - kTipsSize.height()) / 2), kTipsSize));
  const QRect frame = containerView_->geometry();
  osInvalidView_->setGeometry(QRect(QPoint(frame.left() + 20, frame.bottom() + 1 + 8), kInvalidSize));
  backButton_->setGeometry((width() - 120) / 2, height() - 72, 120, 32);
}

void OSInstallerSelectUSBViewController::viewWillAppear() {
  changeTextDisplay();
  isShowOSInvalidView(false);
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  });
  // Posted on the device model's thread on a hardware change.
  observe(NotificationName::diskChanged, [this](const vc::Notification&) {
    Gate::post(gate_, [](OSInstallerStepViewController& step) {
      static_cast<OSInstallerSelectUSBViewController&>(step).diskChanged();
    });
  });
  observe(NotificationName::osInstallerSelectOSSendLocalInstallerPath,
          [this](const vc::Notification& n) { osInstallerSelectOSSendLocalInstallerPath(n); });
  observe(NotificationName::osInstallerSelectOSSendOnlineEntry,
          [this](const vc::Notification& n) { osInstallerSelectOSSendOnlineEntry(n); });
}

void OSInstallerSelectUSBViewController::changeTextDisplay() {
  setHeaderTexts("Select the USB device to create a bootable media");
  backButton_->setCustomTitle(text("Back"));
  noUsbDeviceTipsView_->tipsLabel()->setText(text("USB device not found"));
  diskChanged();
}

void OSInstallerSelectUSBViewController::diskChanged() {
  diskEntries_ = offeredDisks(env_.disks->latestDiskList());
  reloadCards();
  isShowNoUsbDeviceTipsView(diskEntries_.empty());
  layoutParts();
}

void OSInstallerSelectUSBViewController::reloadCards() {
  auto* row = new QWidget;
  cards_.clear();
  const int count = int(diskEntries_.size());
  const int content = count * USBDeviceViewItem::kWidth + std::max(count - 1, 0) * kCardGap;
  const int frame = containerWidth(diskEntries_.size());
  int x = std::max(kCardInset, (frame - content) / 2);
  for (const UIDiskEntry& disk : diskEntries_) {
    auto* card = new USBDeviceViewItem(row);
    card->diskEntry(disk);
    card->setSelectTitle(text("Select"));
    card->onSelect = [this](USBDeviceViewItem* item) { clickedSelectButton(item); };
    card->move(x, 0);
    cards_.push_back(card);
    x += USBDeviceViewItem::kWidth + kCardGap;
  }
  row->resize(std::max(x - kCardGap + kCardInset, frame), USBDeviceViewItem::kHeight);
  scrollView_->setWidget(row);
}

void OSInstallerSelectUSBViewController::isShowNoUsbDeviceTipsView(bool show) {
  noUsbDeviceTipsView_->setVisible(show);
  if (show) noUsbDeviceTipsView_->raise();
}

void OSInstallerSelectUSBViewController::isShowOSInvalidView(bool show) { osInvalidView_->setVisible(show); }

void OSInstallerSelectUSBViewController::backButtonClicked() {
  env_.center->post(NotificationName::osInstallerJumpVC,
                    {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerSelectUSBVC},
                     {UserInfoKey::toIndex, OSInstallerStepType::osInstallerSelectOSVC}});
}

void OSInstallerSelectUSBViewController::osInstallerSelectOSSendLocalInstallerPath(const vc::Notification& n) {
  const auto* path = n.get<QString>(UserInfoKey::localInstallerPathKey);
  const auto* type = n.get<OSInstallerType>(UserInfoKey::osInstallerTypeKey);
  const auto* name = n.get<QString>(UserInfoKey::osInstallerOsNameKey);
  if (!path || !type || !name) return;
  localInstallerPath_ = *path;
  osInstallerType_ = *type;
  osName_ = *name;
}

void OSInstallerSelectUSBViewController::osInstallerSelectOSSendOnlineEntry(const vc::Notification& n) {
  const auto* entry = n.get<std::shared_ptr<const MacOsProductEntry>>(UserInfoKey::onlineInstallerEntryKey);
  const auto* type = n.get<OSInstallerType>(UserInfoKey::osInstallerTypeKey);
  const auto* name = n.get<QString>(UserInfoKey::osInstallerOsNameKey);
  if (!entry || !*entry || !type || !name) return;
  osProductEntry_ = *entry;
  osInstallerType_ = *type;
  osName_ = *name;
}
