// The set-up screen's disk choice, checks, confirmation and start.
#include <QImage>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/Bundle.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Tools/MessageInfo.h"
#include "View/HighLightButton.h"
#include "View/BorderButton.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneHintViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/HoverClickView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectDiskHoverView.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/VC/SelectDiskViewController.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

#include <QRadioButton>

namespace {

// The special codes of a disk clone's source and destination: a volume of
// the disk is served by the NTFS write service.
constexpr int64_t kDiskCloneSourceNfs = 0x1000010;
constexpr int64_t kDiskCloneTargetNfs = 0x1000011;
constexpr int64_t kOsCloneTargetNfs = 0x104000D;

// Builds the path the task module is given: "disk4" becomes "/dev/disk4". An entry without an
// identifier gives the bare prefix "/dev/".
QString devicePath(const UIDiskEntry& entry) {
  return QStringLiteral("/dev/%1").arg(QString::fromStdString(entry.diskIdentifier.value_or(std::string())));
}

}  // namespace

// Registers this step's handlers anew each time it is shown. viewWillDisappear must run between
// two calls, because `observe` only appends and a second registration would run each handler
// twice.
void CloneDiskViewController::viewWillAppear() {
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) {
    // The texts touch widgets, so the work hops to the main thread whatever thread posted the
    // notification.
    vc::kit::postToMain(this, [this] { languageChanged(); });
  });
  observe(NotificationName::diskEntranceSendParamToCloneVC,
          [this](const vc::Notification& n) { diskEntranceSendParamToCloneVC(n); });
  observe(NotificationName::selectedDisk, [this](const vc::Notification& n) { selectedDisk(n); });
  observe(NotificationName::removeSelectedDisk, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { removeSelectedDisk(); });
  });
  observe(NotificationName::diskChanged, [this](const vc::Notification&) { diskChanged(); });
  observe(NotificationName::closeSelectDiskVC, [this](const vc::Notification& n) { closeSelectDiskVC(n); });
}

// ---- the picker ------------------------------------------------------------------------

void CloneDiskViewController::tileClicked(SelectDiskType type) {
  if (picker_) return;  // one picker at a time
  // Each picker is handed the disk now in the opposite tile: the source picker gets the right
  // entry, the destination picker the left one.
  auto* picker = type == SelectDiskType::source
                     ? new SelectDiskViewController(ClickSource::cloneDiskSouece, rightDiskEntry_, env_)
                     : new SelectDiskViewController(ClickSource::cloneDiskDestination, leftDiskEntry_, env_);
  // picker_ is a QPointer, so it turns null by itself once the sheet is destroyed, and the next
  // click on a tile can open a picker again.
  picker_ = picker;
  env_.presenter->present(picker, this);
}

void CloneDiskViewController::closeSelectDiskVC(const vc::Notification& notification) {
  // The notification carries a QPointer, so two things are checked: that the key is there at all,
  // and that the sheet it points to still exists.
  const auto* sheet = notification.get<QPointer<SelectDiskViewController>>(UserInfoKey::selectDiskVCKey);
  if (sheet && *sheet) env_.presenter->dismiss(sheet->data());
}

// ---- picks -------------------------------------------------------------------------------

void CloneDiskViewController::selectedDisk(const vc::Notification& notification) {
  const auto* entry = notification.get<UIDiskEntry>(UserInfoKey::diskEntryKey);
  const auto* source = notification.get<ClickSource>(UserInfoKey::clickSourceKey);
  if (!entry || !source) return;
  if (*source == ClickSource::cloneDiskSouece) {
    // Must run before the source check: it releases the old destination under the current taskId_,
    // which validSourceDiskEntry then replaces. The new source may also change the kind, and with
    // it the parameter number a destination is added under.
    clearDestinationDisk();
    validSourceDiskEntry(*entry);
  } else {
    validDestinationDiskEntry(*entry);
  }
}

void CloneDiskViewController::diskEntranceSendParamToCloneVC(const vc::Notification& notification) {
  // No click source is read here; the disk that comes with this notification is taken as the
  // source. Without an entry nothing happens.
  if (const auto* entry = notification.get<UIDiskEntry>(UserInfoKey::diskEntryKey)) validSourceDiskEntry(*entry);
}

// Sets the four fields that depend on the kind together, so they cannot disagree. Both checks call
// it before they use the task type, a parameter number or refusalText, which all rely on it. With
// no source chosen the result is a disk clone: type 1, parameters 1 and 2.
void CloneDiskViewController::deriveKind() {
  const bool os = leftDiskEntry_ && leftDiskEntry_->isRunningSystem;
  cloneDiskType_ = os ? CloneDiskType::os : CloneDiskType::disk;
  taskType_ = os ? 0 : 1;
  sourceParamtype_ = os ? 5 : 1;
  destinationParamtype_ = os ? 6 : 2;
}

void CloneDiskViewController::placeCard(SelectedDiskView* card, QWidget* tile, const UIDiskEntry& entry) {
  card->resize(SelectedDiskView::kWidth, SelectedDiskView::kHeight);
  // Qt hides a widget when its parent changes, so show() has to come after this. raise() then puts
  // the card above the tile's own children.
  card->setParent(tile);
  card->setGeometry(tile->rect());
  card->setDelegate(this);
  card->show();
  card->raise();
  card->diskEntry(entry);
}

void CloneDiskViewController::validSourceDiskEntry(const UIDiskEntry& diskEntry) {
  leftDiskEntry_ = diskEntry;
  deriveKind();
  if (cloneDiskType_ == CloneDiskType::os) {
    // The hint needs at least three volumes: with 3 it shows and an older refusal under the source
    // is hidden, with 2 it stays away.
    const bool hint = diskEntry.pArrVolume.size() > 2;
    osCloneTipsView_->setVisible(hint);
    if (hint) leftDiskNotEnoughView_->hide();
    // A system clone has no choice of copy mode, so the two radio buttons go; the disk branch
    // brings them back.
    isShowSectorBySectorAndSmartModeButton(false);
  } else {
    osCloneTipsView_->hide();
    isShowSectorBySectorAndSmartModeButton(true);
  }
  env_.defaults->set(DefaultsKeys::isSelectedDisk, true);
  placeCard(selectedSourceDiskView_, selectDiskHoverView_->leftView(), diskEntry);
  sourceDiskIdentifier_ = devicePath(diskEntry);
  // The task of an earlier source pick gives its disks back first, so the
  // same disk may be picked again.
  if (taskId_ != 0) env_.taskModule->RemoveTaskParameterById(taskId_, "");
  // Needs taskType_ from deriveKind. AddTaskParameter below is given no task id, so the task has
  // to exist before the source is handed over.
  taskId_ = env_.taskModule->CreateTask(taskType_);
  env_.defaults->set(DefaultsKeys::cloneModuleTaskId, taskId_);
  int64_t errorCode = 0;
  if (env_.taskModule->AddTaskParameter(sourceParamtype_, TaskParam(sourceDiskIdentifier_.toStdString()), &errorCode)) {
    sourcesEnable_ = true;
    setupBottomButtonState();
    return;
  }
  // After a refusal the entry, the card and the new task id all stay. The next source pick or a
  // clear releases that task through taskId_.
  sourcesEnable_ = false;
  const QString reason = refusalText(errorCode, diskEntry, true);
  leftDiskNotEnoughView_->show();
  setLeftDiskNotEnoughViewContent(reason);
  errorInfo_ = reason;
}

void CloneDiskViewController::validDestinationDiskEntry(const UIDiskEntry& diskEntry) {
  rightDiskEntry_ = diskEntry;
  // The kind is worked out from the source again, so the destination goes in as parameter 6 for a
  // system clone and as 2 for a disk clone.
  deriveKind();
  env_.defaults->set(DefaultsKeys::isSelectedDisk, true);
  placeCard(selectedDestinationDiskView_, selectDiskHoverView_->rightView(), diskEntry);
  // showAlert shows this stored text, so it has to be renewed with each destination pick to name
  // the right disk.
  alertMessageStr_ = eraseMessage(diskEntry);
  destinationDiskIdentifier_ = devicePath(diskEntry);
  int64_t errorCode = 0;
  if (env_.taskModule->AddTaskParameter(destinationParamtype_, TaskParam(destinationDiskIdentifier_.toStdString()),
                                        &errorCode)) {
    destinationEnable_ = true;
    setupBottomButtonState();
    return;
  }
  destinationEnable_ = false;
  const QString reason = refusalText(errorCode, diskEntry, false);
  rightDiskNotEnoughView_->show();
  setRightDiskNotEnoughViewContent(reason);
  errorInfo_ = reason;
}

// Asks the device module which volume of the disk is in the way and puts its name into the
// matching text. Kind 1 gives the BitLocker text and kind 2 the NTFS text. For another kind, or
// without a device module (kind stays 0), the caller decides through `otherwiseUnknown` between
// "Unknown" and its own fallback text.
QString CloneDiskViewController::nfsText(const UIDiskEntry& disk, bool otherwiseUnknown,
                                         const QString& otherwise) const {
  std::string name;
  int32_t kind = 0;
  if (std::shared_ptr<DeviceModule> device = env_.deviceModule ? env_.deviceModule() : nullptr)
    name = device->GetNfsInfoByDiskId(disk.diskIdentifier.value_or(std::string()), &kind).value_or(std::string());
  QString template_;
  if (kind == 1) template_ = text("Please try again after locking BitLocker volume [%@] on disk");
  if (kind == 2) template_ = text("Please try again after disabling the write capability of NTFS volume [%@] on disk");
  if (!template_.isEmpty()) {
    // Only the first "%@" is replaced, so a volume name that itself holds "%@" is left as it is.
    const int at = template_.indexOf(QLatin1String("%@"));
    if (at >= 0) template_.replace(at, 2, QString::fromStdString(name));
    return template_;
  }
  return otherwiseUnknown ? text("Unknown") : otherwise;
}

QString CloneDiskViewController::refusalText(int64_t errorCode, const UIDiskEntry& disk, bool isSource) const {
  // The constants above are positive while refusals come in negative, so the sign is dropped for
  // the comparison: -0x1000011 matches kDiskCloneTargetNfs. The message tables still get the
  // signed code.
  const int64_t code = errorCode < 0 ? -errorCode : errorCode;
  if (cloneDiskType_ == CloneDiskType::os) {
    const QString table = env_.text(MessageInfo::getOSCloneErrorInfoDetailMessage(errorCode));
    // The table's text is the fallback here, so an unclear volume kind still shows a reason; the
    // disk clone below shows "Unknown" instead.
    return code == kOsCloneTargetNfs ? nfsText(disk, false, table) : table;
  }
  // The special code depends on the side. A destination code that arrives for a source is looked
  // up in the table like any other.
  if (code == (isSource ? kDiskCloneSourceNfs : kDiskCloneTargetNfs)) return nfsText(disk, true, QString());
  return env_.text(MessageInfo::getDiskCloneErrorInfoDetailMessage(errorCode));
}

// ---- clearing ------------------------------------------------------------------------------

void CloneDiskViewController::clearSourceAndDestDisk() {
  sourcesEnable_ = false;
  leftDiskEntry_.reset();
  sourceDiskIdentifier_.clear();
  osCloneTipsView_->hide();
  leftDiskNotEnoughView_->hide();
  setLeftDiskNotEnoughViewContent(QString());
  rightDiskNotEnoughView_->hide();
  setRightDiskNotEnoughViewContent(QString());
  selectedSourceDiskView_->hide();
  // Takes the card off the tile and back to this screen; placeCard moves it onto the tile again at
  // the next pick.
  selectedSourceDiskView_->setParent(this);
  selectedSourceDiskView_->hide();
  destinationEnable_ = false;
  rightDiskEntry_.reset();
  destinationDiskIdentifier_.clear();
  selectedDestinationDiskView_->setParent(this);
  selectedDestinationDiskView_->hide();
  isShowSectorBySectorAndSmartModeButton(true);
  env_.defaults->set(DefaultsKeys::isSelectedDisk, false);
  if (taskId_ != 0) env_.taskModule->RemoveTaskParameterById(taskId_, "");
  // Zero means "no task", here and in validSourceDiskEntry, so a second clear does not release the
  // same task twice. The copy kept in the defaults is reset with it.
  taskId_ = 0;
  env_.defaults->set(DefaultsKeys::cloneModuleTaskId, uint64_t(0));
}

// Empties the right tile only. The source, its task and taskId_ stay, so another destination can
// be added to the same task.
void CloneDiskViewController::clearDestinationDisk() {
  destinationEnable_ = false;
  rightDiskEntry_.reset();
  rightDiskNotEnoughView_->hide();
  setRightDiskNotEnoughViewContent(QString());
  selectedDestinationDiskView_->setParent(this);
  selectedDestinationDiskView_->hide();
  // Releases only the destination from the task's busy disks, which the
  // task module keeps by bare identifier ("disk4", not "/dev/disk4").
  QString bare = destinationDiskIdentifier_;
  // "/dev/" is five characters long: "/dev/disk4" becomes "disk4". With no destination picked the
  // text is empty and the release below is skipped.
  if (bare.startsWith(QLatin1String("/dev/"))) bare.remove(0, 5);
  if (!bare.isEmpty()) env_.taskModule->RemoveTaskParameterById(taskId_, bare.toStdString());
  destinationDiskIdentifier_.clear();
}

void CloneDiskViewController::closeButtonClicked(SelectedDiskView* view) {
  // The two cards share this delegate. Closing the source card clears both sides, since a
  // destination cannot stand without a source; closing the other card clears only the destination.
  if (view == selectedSourceDiskView_) clearSourceAndDestDisk();
  else clearDestinationDisk();
  setupBottomButtonState();
}

void CloneDiskViewController::cancelButtonClicked() {
  clearSourceAndDestDisk();
  setupBottomButtonState();
}

void CloneDiskViewController::removeSelectedDisk() {
  clearSourceAndDestDisk();
  setupBottomButtonState();
}

void CloneDiskViewController::diskChanged() {
  vc::kit::postToMain(this, [this] {
    // The list is fetched after the hop, so it is the state at the time the check runs, not at the
    // time of the notification.
    const std::vector<UIDiskEntry> list = env_.fetcher->getLatestDiskEntry();
    // Disks are matched by identifier alone; a changed name or size does not count as a removal.
    auto listed = [&list](const UIDiskEntry& d) {
      return std::any_of(list.begin(), list.end(), [&d](const UIDiskEntry& e) { return e.diskIdentifier == d.diskIdentifier; });
    };
    // If the source is gone, both sides are cleared and rightDiskEntry_ is empty, so the second
    // test does nothing. If only the destination is gone, the source and its task survive.
    if (leftDiskEntry_ && !listed(*leftDiskEntry_)) {
      clearSourceAndDestDisk();
      setupBottomButtonState();
    }
    if (rightDiskEntry_ && !listed(*rightDiskEntry_)) {
      clearDestinationDisk();
      setupBottomButtonState();
    }
  });
}

// ---- copy mode, confirmation and start -------------------------------------------------------

void CloneDiskViewController::radioButtonClicked(QObject* sender) {
  if (sender == smartModeButton_) isSectorBySector_ = false;
  else if (sender == sectorBySectorButton_) isSectorBySector_ = true;
}

void CloneDiskViewController::startButtonClicked() { showAlert(); }

void CloneDiskViewController::showAlert() {
  // A second click on Start while the confirmation is open does nothing. alert_ is a QPointer and
  // turns null when the sheet is destroyed.
  if (alert_) return;
  auto* alert = new AlertViewController;
  const QImage icon = vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(96, 96));
  // The handler holds a QPointer instead of the raw pointer, so a call that comes after the
  // sheet's end is recognised and dropped.
  QPointer<AlertViewController> sheet(alert);
  alert->configure({icon, alertTitleStr_, alertMessageStr_, alertOKStr_, alertCancelStr_},
                   [this, sheet](AlertViewController::ButtonType button) {
                     if (!sheet) return;
                     if (button == AlertViewController::ButtonType::cancel) {
                       sheet->cancelButton()->setEnabled(false);
                       env_.presenter->dismiss(sheet.data());
                       return;
                     }
                     // The button is disabled before the sheet is dismissed, so a further click on
                     // it while the sheet closes cannot start the clone twice.
                     sheet->sureButton()->setEnabled(false);
                     env_.presenter->dismiss(sheet.data());
                     startClone();
                   });
  alert_ = alert;
  env_.presenter->present(alert, this);
}

void CloneDiskViewController::startClone() {
  if (std::shared_ptr<DeviceModule> device = env_.deviceModule()) device->PauseDevMonitor();
  vc::kit::postToMain(this, [this] {
    // The jump has to be posted before the parameters: the cloning step observes only while it is
    // shown, and would miss parameters sent earlier.
    env_.center->post(NotificationName::diskCloneJumpVC, {{UserInfoKey::fromIndex, CloneDiskStepType::cloneDiskVC},
                                                          {UserInfoKey::toIndex, CloneDiskStepType::cloningDiskVC}});
    vc::UserInfo info{{UserInfoKey::cloneDiskTypeKey, cloneDiskType_},
                      {UserInfoKey::taskIdKey, taskId_},
                      {UserInfoKey::sectorBySectorKey, isSectorBySector_}};
    // The cloning step ignores the whole notification when either disk is missing, so both entries
    // are needed for a run to begin.
    if (leftDiskEntry_) info[UserInfoKey::sourceDiskEntryKey] = *leftDiskEntry_;
    if (rightDiskEntry_) info[UserInfoKey::targetDiskEntryKey] = *rightDiskEntry_;
    env_.center->post(NotificationName::cloneDiskVCSendParamToCloningVC, std::move(info));
  });
}
