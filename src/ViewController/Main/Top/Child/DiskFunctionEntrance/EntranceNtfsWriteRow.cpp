#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWriteRow.h"

#include <QEvent>

#include <cmath>

#include "Shared/NotificationNames.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "FuncLayer/Log/OcLog.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "LogicalLayer/InfoLogModule/NTFSInfo.h"
#include "Platform/NotificationCenter.h"
#include "Tools/TextHelper.h"
#include "View/FunctionEntranceRowView.h"
#include "View/TaskStopAnimationView.h"

// One enable or disable, as the module's threads see it: they reach the row
// only through `post`, which drops the work once the row has gone.
struct EntranceNtfsWriteRow::Operation {
  std::shared_ptr<const UIVolumeEntry> volume;
  std::string id;  // the volume's identifier, "" when it has none
  std::function<void(std::function<void()>)> post;
  std::function<std::optional<UIDiskEntry>(const std::string&)> diskOfVolume;
  EntranceNtfsWritePort* ntfs = nullptr;
  vc::NotificationCenter* center = nullptr;
};

EntranceNtfsWriteRow::EntranceNtfsWriteRow(EntranceFeatureHost& host, EntranceServices services,
                                           EntranceNtfsWritePort& ntfs, QObject* parent)
    : QObject(parent),
      host_(host),
      services_(std::move(services)),
      ntfs_(ntfs),
      prompts_(host, services_, this),
      row_(vc::kit::createFromNib<FunctionEntranceRowView>().release()),
      overlay_(vc::kit::createFromNib<NTFSConvertAnimationView>().release()) {
  row_->clickButton()->installEventFilter(this);
  changeTextDisplay();
}

EntranceNtfsWriteRow::~EntranceNtfsWriteRow() {
  if (overlay_ && !overlay_->parentWidget()) delete overlay_.data();
  if (row_ && !row_->parentWidget()) delete row_.data();
}

void EntranceNtfsWriteRow::useRowView(FunctionEntranceRowView* row) {
  if (!row || row == row_) return;
  if (row_) {
    row_->clickButton()->removeEventFilter(this);
    if (!row_->parentWidget()) delete row_.data();
  }
  row_ = row;
  row_->clickButton()->installEventFilter(this);
}

void EntranceNtfsWriteRow::changeTextDisplay() {
  readOnlyNTFS_ = localize("NTFS volume is read-only");
  readWriteNTFS_ = localize("NTFS volume is readable & writable");
  enableWrite_ = localize("Enable Write");
  disableWrite_ = localize("Disable Write");
}

int EntranceNtfsWriteRow::buttonWidth(const QString& text) {
  const double width = TextHelper::widthOfString(text, sfProSemibold(kButtonFontSize)) + kButtonTextPadding;
  return std::max(kMinButtonWidth, int(std::ceil(width)));
}

FunctionEntranceRowView* EntranceNtfsWriteRow::getNTFSWriteEntranceRowView() {
  row_->clickButton()->setEnabled(true);
  row_->setIsBitLockerItem(false);
  auto volume = host_.volumeEntry();
  isNTFSEnable_ = volume && volume->mountStatus == UIVolumeEntry::kMountedByNfsService;
  updateNtfsButtonDesc(isNTFSEnable_);
  row_->buttonOnClick = [self = QPointer<EntranceNtfsWriteRow>(this)] {
    if (self) self->buttonClicked();
  };
  return row_;
}

void EntranceNtfsWriteRow::updateNtfsButtonDesc(bool isEnable) {
  const QString& title = isEnable ? readWriteNTFS_ : readOnlyNTFS_;
  const QString& button = isEnable ? disableWrite_ : enableWrite_;
  row_->setClickButtonWidth(buttonWidth(button));
  row_->titleLabel()->setTextWithEllipsis(title);
  row_->iconImageView()->setNamedImage(QStringLiteral("icon_function_readonly"), vc::kit::Bundle::main());
  row_->setButtonTitle(button);
}

// --- busy panel ----------------------------------------------------------------

void EntranceNtfsWriteRow::startNTFSConvertAnimation() {
  hop_.post([this] {
    if (!row_ || !overlay_) return;
    overlay_->setParent(row_);
    placeOverlay();
    overlay_->show();
    overlay_->raise();
    overlay_->startAnimation();
    row_->clickButton()->setEnabled(false);
  });
}

void EntranceNtfsWriteRow::stopNTFSConvertAnimation() {
  hop_.post([this] {
    if (!row_ || !overlay_) return;
    overlay_->stopAnimation();
    row_->clickButton()->setEnabled(true);
    overlay_->hide();
    overlay_->setParent(nullptr);
  });
}

void EntranceNtfsWriteRow::placeOverlay() {
  if (overlay_ && row_ && overlay_->parentWidget() == row_) overlay_->setGeometry(row_->clickButton()->geometry());
}

bool EntranceNtfsWriteRow::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the button's last events come while its row is part-way
  // through its destruction, no longer a row to look into.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && row_ && watched == row_->clickButton()) {
    placeOverlay();
  }
  return QObject::eventFilter(watched, event);
}

// --- the two flows ---------------------------------------------------------------

void EntranceNtfsWriteRow::buttonClicked() {
  OcLog::Info("Click enable ntfs write....");
  auto volume = host_.volumeEntry();
  if (!volume) return host_.deviceLeftModel();
  startNTFSConvertAnimation();
  if (isNTFSEnable_) disableFlow(volume);
  else enableFlow(volume);
}

std::shared_ptr<EntranceNtfsWriteRow::Operation> EntranceNtfsWriteRow::operationOn(
    std::shared_ptr<const UIVolumeEntry> volume) {
  return std::make_shared<Operation>(Operation{volume, volume->diskIdentifier.value_or(""), hop_.poster(),
                                               services_.diskOfVolume, &ntfs_, services_.center});
}

// The module's answers below run on its threads (or at once, on the main
// thread): they reach the row only inside jobs given to op->post.

void EntranceNtfsWriteRow::enableFlow(std::shared_ptr<const UIVolumeEntry> volume) {
  auto op = operationOn(volume);
  NTFSInfo::sendClickEnableNTFSWriting(op->id);
  services_.center->post(NotificationName::sideBarAddMaskView);
  ntfs_.setNfsConfigAppFunc([self = this, op](bool found, std::optional<std::vector<ConflicAppInfo>> list) {
    if (found && list && !list->empty()) {
      auto shared = std::make_shared<std::vector<ConflicAppInfo>>(std::move(*list));
      op->post([self, op, shared] { self->askAboutConflicts(op, shared); });
      return;
    }
    op->ntfs->setEnableNtfsWriteFunc(enableCompletion(self, op));
    enableOnItsDisk(self, op);
  });
  ntfs_.checkConflictApp(volume->mountPoint.value_or(""));
}

void EntranceNtfsWriteRow::askAboutConflicts(std::shared_ptr<Operation> op,
                                             std::shared_ptr<std::vector<ConflicAppInfo>> list) {
  QPointer<EntranceNtfsWriteRow> guard(this);
  auto carryOn = [guard, op, list] {
    if (!guard) return;
    // Only the programs the user saw and agreed to end, each only while it
    // still runs the program the dialog named.
    guard->ntfs_.setKillConflictAppFunc([self = guard.data(), op](bool) { enableOnItsDisk(self, op); });
    guard->ntfs_.setEnableNtfsWriteFunc(enableCompletion(guard.data(), op));
    guard->ntfs_.killConflictApp(*list);
  };
  auto giveUp = [guard] {
    if (!guard) return;
    guard->stopNTFSConvertAnimation();
    guard->services_.center->post(NotificationName::sideBarRemoveMaskView);
  };
  prompts_.showExtensionConflictWC(list, carryOn, giveUp);
}

NtfsNfsModule::EnableFunc EntranceNtfsWriteRow::enableCompletion(EntranceNtfsWriteRow* self,
                                                                 std::shared_ptr<Operation> op) {
  return [self, op](int64_t code, const std::string&) {
    NTFSInfo::sendResultEnableNTFSWriting(op->id, code == 0, "");
    op->post([self, code] { self->finish(code == 0, code == 0 ? std::nullopt : std::optional(code)); });
    op->center->post(NotificationName::sideBarRemoveMaskView);
  };
}

void EntranceNtfsWriteRow::enableOnItsDisk(EntranceNtfsWriteRow* self, std::shared_ptr<Operation> op) {
  std::optional<UIDiskEntry> disk = op->diskOfVolume ? op->diskOfVolume(op->id) : std::nullopt;
  if (!disk) {
    // The volume has left the device model: nothing to serve.
    OcLog::Info("enable ntfs write: no disk holds '" + op->id + "' any more");
    NTFSInfo::sendResultEnableNTFSWriting(op->id, false, "");
    op->post([self] {
      self->finish(false, std::nullopt);
      self->host_.deviceLeftModel();
    });
    op->center->post(NotificationName::sideBarRemoveMaskView);
    return;
  }
  auto record = std::make_shared<const UIDiskEntry>(*disk);
  op->post([self, record] { self->host_.setDiskEntry(record); });
  op->ntfs->enableNtfsWrite(op->id, op->volume->volumeName.value_or(""), disk->diskIdentifier.value_or(""),
                            disk->diskName.value_or(""), "");
}

void EntranceNtfsWriteRow::disableFlow(std::shared_ptr<const UIVolumeEntry> volume) {
  auto op = operationOn(volume);
  NTFSInfo::sendClickDisableNTFSWriting(op->id);
  services_.center->post(NotificationName::sideBarAddMaskView);
  ntfs_.setDisableNtfsWriteFunc([self = this, op](int64_t code) {
    NTFSInfo::sendResultDisableNTFSWriting(op->id, code == 0, "");
    // A failed disable leaves the volume served read-write.
    op->post([self, code] { self->finish(code != 0, code == 0 ? std::nullopt : std::optional(code)); });
    op->center->post(NotificationName::sideBarRemoveMaskView);
  });
  ntfs_.disableNtfsWrite(op->id);
}

void EntranceNtfsWriteRow::finish(bool readWrite, std::optional<int64_t> errorCode) {
  isNTFSEnable_ = readWrite;
  if (row_ && overlay_) {
    overlay_->stopAnimation();
    overlay_->hide();
    overlay_->setParent(nullptr);
  }
  if (row_) updateNtfsButtonDesc(isNTFSEnable_);
  if (errorCode) prompts_.showNTFSErrorCodeInfoAlert(*errorCode);
}
