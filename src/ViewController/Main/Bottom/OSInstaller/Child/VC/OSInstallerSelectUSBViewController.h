// OSInstallerSelectUSBViewController: the second step of the installer
// maker, where the user picks the USB disk that becomes the installer. It
// shows the external disks of the sidebar's list as cards (never a disk
// that holds the running system), follows "diskChanged" while shown, and
// takes the chosen installer from the first step's hand-overs.
//
// Choosing a card: a disk too small for an installer, or a local folder that
// is no installer application, is refused under the cards at once. Otherwise
// the user confirms that the disk will be erased, and only then is the task
// made (type 5 for a local installer, 4 for a product) for the disk's
// identifier, and only while that identifier still names the medium the
// question showed (name, size, and the image or device behind it): a disk
// detached and another attached in its place is refused. A refused parameter
// shows the task module's reason and gives the disk back; an accepted task
// goes to the progress step.
//
// Threads: main thread only; the task is made on a worker and its outcome
// comes back through the step's gate.
#pragma once

#include <QPointer>

#include <optional>
#include <vector>

#include "Shared/SharedEnums.h"
#include "ViewController/Alert/AlertViewController.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "LogicalLayer/TaskModule/OsInstaller/TargetDiskIdentity.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerStepViewController.h"

class AlertViewController;
class TaskParam;
class BorderButton;
class MacOsProductEntry;
class NoUsbDeviceTipsView;
class OsInvalidView;
class USBDeviceViewItem;
class USBListScrollView;

class OSInstallerSelectUSBViewController : public OSInstallerStepViewController {
  Q_OBJECT
 public:
  static constexpr int kCardGap = 24;
  static constexpr int kCardInset = 10;

  // What the task creation answers: the task, or the reason it was refused.
  struct Creation {
    uint64_t taskId = 0;
    std::optional<QString> refusal;
  };

  explicit OSInstallerSelectUSBViewController(const OSInstallerScreenEnvironment& env = {}, QWidget* parent = nullptr);

  // The disks offered as cards: external ones that hold no running system.
  static std::vector<UIDiskEntry> offeredDisks(const std::vector<UIDiskEntry>& disks);
  // The width of the cards' frame for `count` disks.
  static int containerWidth(size_t count);

  const std::vector<UIDiskEntry>& diskEntries() const { return diskEntries_; }
  std::vector<USBDeviceViewItem*> cards() const { return cards_; }
  QWidget* containerView() const { return containerView_; }
  NoUsbDeviceTipsView* noUsbDeviceTipsView() const { return noUsbDeviceTipsView_; }
  OsInvalidView* osInvalidView() const { return osInvalidView_; }
  BorderButton* backButton() const { return backButton_; }
  AlertViewController* confirmation() const { return alert_; }
  OSInstallerType osInstallerType() const { return osInstallerType_; }
  QString localInstallerPath() const { return localInstallerPath_; }
  QString osName() const { return osName_; }
  QString diskIdentifier() const { return diskIdentifier_; }
  uint64_t taskId() const { return taskId_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void diskChanged();
  void isShowNoUsbDeviceTipsView(bool show);
  void isShowOSInvalidView(bool show);
  void backButtonClicked();
  void clickedSelectButton(USBDeviceViewItem* item);
  void osInstallerSelectOSSendLocalInstallerPath(const vc::Notification& notification);
  void osInstallerSelectOSSendOnlineEntry(const vc::Notification& notification);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reloadCards();
  void layoutParts();
  void refuse(const QString& reason);
  // What a Select click learns on its worker.
  struct Choice {
    bool installer = false;
    std::optional<TargetDiskIdentity> identity;
  };
  void confirmErase(const UIDiskEntry& disk, const TargetDiskIdentity& identity);
  void createTask();
  void created(const Creation& creation);
  // Parameters 7, 8 or 9, 10 and 49 (the confirmed medium, which the task
  // checks again right before its erase).
  static Creation makeTask(TaskModule& tasks, int64_t type, const TaskParam& source, const std::string& disk,
                           const TargetDiskIdentity& confirmed);

  QWidget* containerView_;
  USBListScrollView* scrollView_;
  NoUsbDeviceTipsView* noUsbDeviceTipsView_;
  OsInvalidView* osInvalidView_;
  BorderButton* backButton_;
  QPointer<AlertViewController> alert_;
  std::vector<USBDeviceViewItem*> cards_;
  std::vector<UIDiskEntry> diskEntries_;
  QString diskIdentifier_;
  UIDiskEntry curDiskEntry_;
  TargetDiskIdentity confirmed_;  // the medium the erase question was asked for
  uint64_t taskId_ = 0;
  QString localInstallerPath_;
  std::shared_ptr<const MacOsProductEntry> osProductEntry_;
  OSInstallerType osInstallerType_ = OSInstallerType::offline;
  QString osName_;
  bool creating_ = false;
};
