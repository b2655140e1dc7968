// The page's feature rows, the FAT-to-exFAT confirmation, the space-analysis
// row and the rows that other classes drive.
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "App/SpaceAnalyzeWindow.h"
#include "App/SpaceAnalyzeWindowRegistry.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/WindowExtension.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "LogicalLayer/InfoLogModule/CloneInfo.h"
#include "LogicalLayer/InfoLogModule/Fat2ExfatInfo.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Tools/ConsoleLog.h"
#include "Tools/TextHelper.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetWindowController.h"

namespace {

using Row = EntranceLayout::Row;

QColor colorWithHexText(const char* hex) { return colorWithHex(QString::fromLatin1(hex)); }

std::string identifierOf(const std::shared_ptr<const UIDiskEntry>& d) {
  return d ? d->diskIdentifier.value_or(std::string()) : std::string();
}
std::string identifierOf(const std::shared_ptr<const UIVolumeEntry>& v) {
  return v ? v->diskIdentifier.value_or(std::string()) : std::string();
}

}  // namespace

std::vector<FunctionEntranceRowView*> DiskFunctionEntranceViewController::getFunctionEntranceRowViews(
    const std::vector<int32_t>& funcArr) {
  std::vector<FunctionEntranceRowView*> out;
  for (Row row : EntranceLayout::rowsFor(funcArr, diskType_, volumeEntry_.get())) {
    switch (row) {
      case Row::cloneOS: out.push_back(getCloneOSEntranceRowView()); break;
      case Row::cloneDisk: out.push_back(getCloneDiskEntranceRowView()); break;
      case Row::diskWiper: out.push_back(getDiskWiperEntranceRowView()); break;
      case Row::speedTest: out.push_back(getSpeedTestEntranceRowView()); break;
      case Row::diskHealth: out.push_back(getDiskHealthEntranceRowView()); break;
      case Row::diskUnlock: out.push_back(getDiskUnlockEntranceRowView()); break;
      case Row::diskTurnOff: out.push_back(getDiskTurnOffEntranceRowView()); break;
      case Row::diskFat2ExFat: out.push_back(getDiskFat2ExFatEntranceRowView()); break;
      case Row::resizeContainer: out.push_back(getResizeEntranceRowView()); break;
      case Row::ntfsWrite: out.push_back(getNTFSWriteEntranceRowView()); break;
      case Row::spaceAnalyze: out.push_back(getSpaceAnalyzeEntranceRowView()); break;
    }
  }
  return out;
}

void DiskFunctionEntranceViewController::constraintEntranceRowViews(const std::vector<FunctionEntranceRowView*>& rows) {
  // A page's record never changes, so every build lists the same rows; the
  // rows of no list stay out of sight.
  for (FunctionEntranceRowView* row : rows_) {
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) row->hide();
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    FunctionEntranceRowView* row = rows[i];
    row->setParent(bottomBgView_);
    row->setGeometry(0, EntranceLayout::rowTop(int(i)), bottomBgView_->width(), EntranceLayout::kRowHeight);
    // The health row decides its own visibility.
    if (row != rows_[size_t(Row::diskHealth)] || !healthRowHidden_) row->show();
  }
  shownRows_ = rows;
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::configureRow(
    Row row, const char* title, const char* icon, const char* button,
    std::function<void(DiskFunctionEntranceViewController&)> click) {
  FunctionEntranceRowView* view = rows_[size_t(row)];
  view->titleLabel()->setTextWithEllipsis(text(title));
  view->iconImageView()->setNamedImage(QString::fromLatin1(icon), vc::kit::Bundle::main());
  view->setButtonTitle(text(button));
  view->setIsBitLockerItem(false);
  if (row == Row::spaceAnalyze) updateSpaceAnalyzeEntranceRowViewDisplay();
  QPointer<DiskFunctionEntranceViewController> self(this);
  view->buttonOnClick = [self, click = std::move(click)] {
    if (self) click(*self);
  };
  return view;
}

void DiskFunctionEntranceViewController::postJump(DiskFunctionEntranceType type, vc::UserInfo extra) {
  extra[UserInfoKey::diskFunctionEntranceTypeKey] = std::string(rawValue(type));
  env_.center->post(NotificationName::diskFunctionEntranceJumpToAnotherVC, std::move(extra));
}

// ---- rows of this page ----------------------------------------------------------------------

namespace {

void cloneClicked(DiskFunctionEntranceViewController& page, DiskFunctionEntranceType type) {
  CloneInfo::sendClickCloneButtonInfo(identifierOf(page.diskEntry()));
  vc::NotificationCenter& center = *page.environment().center;
  center.post(NotificationName::diskFunctionEntranceJumpToAnotherVC,
              {{UserInfoKey::diskFunctionEntranceTypeKey, std::string(rawValue(type))}});
  // Without a disk record the key holds an empty marker, which the clone
  // screen ignores.
  std::any disk;
  if (page.diskEntry()) disk = *page.diskEntry();
  center.post(NotificationName::diskEntranceSendParamToCloneVC, {{UserInfoKey::diskEntryKey, disk}});
}

}  // namespace

FunctionEntranceRowView* DiskFunctionEntranceViewController::getCloneOSEntranceRowView() {
  return configureRow(Row::cloneOS, "Clone OS to an external hard drive and make it bootable", "icon_function_clone",
                      "Clone_v", [](DiskFunctionEntranceViewController& page) {
                        ConsoleLog::info(QStringLiteral("OS clone"));
                        cloneClicked(page, DiskFunctionEntranceType::cloneOS);
                      });
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getCloneDiskEntranceRowView() {
  return configureRow(Row::cloneDisk, "Clone disk to another disk", "icon_function_clone", "Clone_v",
                      [](DiskFunctionEntranceViewController& page) {
                        ConsoleLog::info(QStringLiteral("disk clone"));
                        cloneClicked(page, DiskFunctionEntranceType::cloneDisk);
                      });
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getDiskWiperEntranceRowView() {
  return configureRow(Row::diskWiper, "disk Wiper", "icon_function_resize", "Wiper",
                      [](DiskFunctionEntranceViewController& page) {
                        ConsoleLog::info(QStringLiteral("disk Wiper"));
                        page.postJump(DiskFunctionEntranceType::diskWiper);
                      });
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getSpeedTestEntranceRowView() {
  return configureRow(Row::speedTest, "Test the disk speed", "icon_function_speed", "Start",
                      [](DiskFunctionEntranceViewController& page) {
                        ConsoleLog::info(QStringLiteral("speed test"));
                        page.postJump(DiskFunctionEntranceType::speedTest);
                      });
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getResizeEntranceRowView() {
  return configureRow(Row::resizeContainer, "Resize the container using the system disk utility",
                      "icon_function_resize", "Go", [](DiskFunctionEntranceViewController& page) {
                        ConsoleLog::info(QStringLiteral("Resize container"));
                        HomeInfo::sendClickJumpToResizeUI(identifierOf(page.diskEntry()));
                        page.postJump(DiskFunctionEntranceType::resizeContainer);
                      });
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getDiskFat2ExFatEntranceRowView() {
  return configureRow(Row::diskFat2ExFat, "Convert the disk from FAT to ExFAT", "icon_function_convert", "Convert",
                      [](DiskFunctionEntranceViewController& page) {
                        ConsoleLog::info(QStringLiteral("FAT to ExFAT"));
                        Fat2ExfatInfo::sendClickConvertToExFAT(identifierOf(page.volumeEntry()));
                        page.showFat2ExFatAlert(page.volumeEntry());
                      });
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getSpaceAnalyzeEntranceRowView() {
  return configureRow(Row::spaceAnalyze, "Space Analyzer", "icon_function_analyzer", "Analyzer",
                      [](DiskFunctionEntranceViewController& page) {
                        ConsoleLog::info(QStringLiteral("Space Analyze"));
                        page.showSpaceAnalyzeWindowController(page.volumeEntry());
                      });
}

// ---- FAT-to-exFAT confirmation ---------------------------------------------------------------

AlertViewController* DiskFunctionEntranceViewController::fat2ExFatAlert() const { return fat2ExFatAlert_; }

void DiskFunctionEntranceViewController::showFat2ExFatAlert(const std::shared_ptr<const UIVolumeEntry>& volume) {
  if (!volume) return;
  AlertViewController* sheet = instantiateSheet<AlertViewController>(QStringLiteral("Alert"));
  if (!sheet) return;
  const QString question = EntranceLayout::fillFormat(
      text("Are you sure you want to convert the file system of Volume - %@ to ExFAT"),
      {QString::fromStdString(volume->volumeName.value_or(std::string()))});
  const AlertParameter parameter{vc::kit::Bundle::main().image(QStringLiteral("icon_question")),
                                 text("Convert to ExFAT"), question, text("Yes"), text("No")};
  SheetPresenter* presenter = env_.presenter;
  QPointer<AlertViewController> held(sheet);
  QPointer<DiskFunctionEntranceViewController> self(this);
  sheet->configure(parameter, [self, held, presenter](AlertViewController::ButtonType button) {
    if (!held) return;
    if (button == AlertViewController::ButtonType::cancel) return presenter->dismiss(held);
    held->sureButton()->setEnabled(false);  // a second press repeats nothing
    presenter->dismiss(held);
    if (self) self->startFat2ExFatConversion();
  });
  fat2ExFatAlert_ = sheet;
  presenter->present(sheet, this);
}

void DiskFunctionEntranceViewController::startFat2ExFatConversion() {
  // The step screens exist before the container is asked to show the
  // conversion, and the container shows it before the screen gets the volume.
  vc::NotificationCenter* center = env_.center;
  vc::kit::Scheduler& scheduler = *env_.scheduler;
  scheduler.after(vc::kit::Ms(0), nullptr, [center] {
    center->post(NotificationName::diskFunctionEntranceAddNewVC,
                 {{UserInfoKey::diskFunctionEntranceTypeKey,
                   std::string(rawValue(DiskFunctionEntranceType::diskFat2ExFat))}});
  });
  scheduler.after(kPushConversionDelay, nullptr, [center] {
    postStepJump(NotificationName::fat2ExFatAskDiskFunctionContainerPushVC, Fat2ExFatStepType::diskFunctionEntranceVC,
                 Fat2ExFatStepType::fat2ExFatConvertVC, *center);
  });
  QPointer<DiskFunctionEntranceViewController> self(this);
  scheduler.after(kSendVolumeDelay, nullptr, [center, self] {
    UIVolumeEntry volume;
    if (self && self->volumeEntry()) volume = *self->volumeEntry();
    center->post(NotificationName::diskEntranceSendParamToFat2ExFatVC, {{UserInfoKey::volumeEntryKey, volume}});
  });
}

// ---- space analysis -----------------------------------------------------------------------------

void DiskFunctionEntranceViewController::updateSpaceAnalyzeEntranceRowViewDisplay() {
  const QString title = EntranceLayout::spaceAnalyzerTitle(volumeEntry_.get(), [this](const char* e) { return text(e); });
  QPointer<FunctionEntranceRowView> row(rows_[size_t(Row::spaceAnalyze)]);
  env_.scheduler->after(vc::kit::Ms(0), row, [row, title] {
    if (row) row->titleLabel()->setTextWithEllipsis(title);
  });
}

void DiskFunctionEntranceViewController::showSpaceAnalyzeWindowController(
    const std::shared_ptr<const UIVolumeEntry>& volume) {
  if (!volume || volume->mountPoint.value_or(std::string()).empty()) return;
  const QString mountPoint = QString::fromStdString(*volume->mountPoint);
  const std::vector<QWidget*> open = SpaceAnalyzeWindowRegistry::shared().allWindowControllers();
  for (QWidget* window : open) {
    auto* analysis = dynamic_cast<SpaceAnalyzeWindow*>(window);
    if (analysis && analysis->representedObject() == mountPoint) return showAtCenter(window);
  }
  if (int64_t(open.size()) >= AppConstants::maxSpaceAnalyzeWCCount) return;
  createAndShowSpaceAnalyzeWindow(volume);
}

void DiskFunctionEntranceViewController::createAndShowSpaceAnalyzeWindow(
    const std::shared_ptr<const UIVolumeEntry>& volume) {
  if (!volume || volume->mountPoint.value_or(std::string()).empty()) return;
  std::unique_ptr<QObject> made =
      env_.storyboard->instantiate(QStringLiteral("SpaceAnalyze"), QStringLiteral("SpaceAnalyzeWC"));
  auto* window = qobject_cast<QWidget*>(made.get());
  auto* analysis = dynamic_cast<SpaceAnalyzeWindow*>(made.get());
  if (!window || !analysis) return;  // the space analyzer is not built in
  made.release();
  window->setAttribute(Qt::WA_DeleteOnClose);
  analysis->setRepresentedObject(QString::fromStdString(*volume->mountPoint));
  showAtCenter(window);
  analysis->setVolumeEntry(*volume);
}

// ---- rows driven by their own classes -------------------------------------------------------------
//
// The NTFS write row (11) and the BitLocker rows (7, and 6 should a list
// carry it) belong to their drivers. Until a driver is plugged in, a row
// shows its resting face for the record and its click does nothing.

void DiskFunctionEntranceViewController::setRowDriver(Row row, std::shared_ptr<EntranceRowDriver> driver) {
  drivers_[row] = std::move(driver);
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::prepareDrivenRow(Row row) {
  FunctionEntranceRowView* view = rows_[size_t(row)];
  auto it = drivers_.find(row);
  if (it == drivers_.end() || !it->second) return nullptr;
  it->second->prepareRow(*view);
  return view;
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getNTFSWriteEntranceRowView() {
  if (FunctionEntranceRowView* driven = prepareDrivenRow(Row::ntfsWrite)) return driven;
  FunctionEntranceRowView* view = rows_[size_t(Row::ntfsWrite)];
  const bool served = volumeEntry_ && volumeEntry_->mountStatus == UIVolumeEntry::kMountedByNfsService;
  const QString button = text(served ? "Disable Write" : "Enable Write");
  view->titleLabel()->setTextWithEllipsis(text(served ? "NTFS volume is readable & writable" : "NTFS volume is read-only"));
  view->iconImageView()->setNamedImage(QStringLiteral("icon_function_readonly"), vc::kit::Bundle::main());
  view->setButtonTitle(button);
  view->setIsBitLockerItem(false);
  view->setClickButtonWidth(std::max(int(TextHelper::widthOfString(button, sfProSemibold(13))) + 16, 120));
  view->buttonOnClick = nullptr;
  return view;
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getDiskTurnOffEntranceRowView() {
  if (FunctionEntranceRowView* driven = prepareDrivenRow(Row::diskTurnOff)) return driven;
  FunctionEntranceRowView* view = rows_[size_t(Row::diskTurnOff)];
  const bool unlocked = volumeEntry_ && volumeEntry_->mountStatus == UIVolumeEntry::kMountedByNfsService;
  view->iconImageView()->setNamedImage(QStringLiteral("icon_function_bitLocker"), vc::kit::Bundle::main());
  view->titleLabel()->setTextWithEllipsis(
      text(unlocked ? "BitLocker volume is unlocked" : "This volume is encrypted with BitLocker"));
  view->setDefaultBackgroundColor(unlocked ? colorWithHexText("#057AFF") : QColor(0xFF, 0xFF, 0xFF));
  view->setDefaultTextColor(unlocked ? QColor(0xFF, 0xFF, 0xFF) : colorWithHexText(AppConstants::blackColorHex));
  view->setBorderWidth(1.0);
  view->setButtonTitle(text(unlocked ? "Lock" : "Unlock"));
  view->setIsBitLockerItem(true);
  view->buttonOnClick = nullptr;
  view->unlockButtonClick = nullptr;
  return view;
}

FunctionEntranceRowView* DiskFunctionEntranceViewController::getDiskUnlockEntranceRowView() {
  if (FunctionEntranceRowView* driven = prepareDrivenRow(Row::diskUnlock)) return driven;
  FunctionEntranceRowView* view = rows_[size_t(Row::diskUnlock)];
  view->titleLabel()->setTextWithEllipsis(text("disk Unlock"));
  view->iconImageView()->setNamedImage(QStringLiteral("icon_function_bitLocker"), vc::kit::Bundle::main());
  view->setButtonTitle(text("Unlock"));
  view->setIsBitLockerItem(false);
  view->buttonOnClick = nullptr;
  return view;
}
