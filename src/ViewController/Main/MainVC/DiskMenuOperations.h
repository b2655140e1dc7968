// DiskMenuOperations: the operations of the sidebar's right-click menu -
// eject a disk; open, mount, unmount, rename and format a volume - each run
// as a task of the task module (create, parameters, progress callback,
// start) behind its confirmation, password or progress sheet. The main view
// controller owns one and hands it the chosen item's records.
//
// Every end of a task is shown: success closes the sheet (the format's
// progress sheet fills its bar), and every failure shows its text - in the
// error sheet, or, for a format, on the progress sheet itself. A disk that a
// running task uses is refused by the task module; the refusal is shown the
// same way and nothing starts. When a task ends its disk is released.
//
// The password and hint of an encrypted format live in memory only
// (FormatDiskSecret), for that one format; the password of a mount goes
// from its sheet straight into the task's parameter.
//
// Threads: main thread only. Task callbacks arrive on the tasks' threads and
// hop to the main thread; nothing arrives once the object is gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/TaskModule/TaskParam.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "LogicalLayer/UIFileSystemInfo.h"
#include "LogicalLayer/UIVolumeEntry.h"
#include "View/TaskStopAnimationView.h"

class TaskModule;
namespace vc {
class NotificationCenter;
}
class SheetPresenter;
class SheetViewController;
class EjectDiskAlertViewController;
class FormatDiskAlertViewController;
class FormatDiskProgressAlertViewController;
class MountDiskAlertViewController;
class RenameDiskAlertViewController;
class TaskStopAnimationView;

class DiskMenuOperations : public QObject {
  Q_OBJECT
 public:
  using FileSystemsOf = std::function<std::vector<UIFileSystemInfo>(const UIVolumeEntry&)>;
  using Params = std::vector<std::pair<int32_t, TaskParam>>;
  // What a task's end does on the main thread: its value (100 or a code).
  using EndStep = std::function<void(int64_t value)>;

  // Sheets go on the window of `presenting`; the file systems a volume can
  // be formatted with come from `fileSystems` (the device model).
  DiskMenuOperations(QWidget* presenting, TaskModule& tasks, SheetPresenter& presenter, FileSystemsOf fileSystems);
  ~DiskMenuOperations() override;

  // The chosen menu item: a disk (with the identifiers of its volume rows)
  // or a volume. An action the item's kind does not have does nothing.
  void clickedDiskItem(const UIDiskEntry& disk, const std::vector<std::string>& volumeIds,
                       SideBarRightClickMenuActionType action);
  void clickedVolumeItem(const UIVolumeEntry& volume, SideBarRightClickMenuActionType action);

  void showEjectDiskAlert(const UIDiskEntry& disk, const std::vector<std::string>& volumeIds);
  void startVolumeOpenTask(const UIVolumeEntry& volume);
  void startVolumeMountTask(const UIVolumeEntry& volume);
  void showUmountVolumeAlert(const UIVolumeEntry& volume);
  void showRenameDiskAlert(const UIVolumeEntry& volume);
  void showFormatDiskAlert(const UIVolumeEntry& volume, const std::vector<UIFileSystemInfo>& fileSystems);
  // The error sheet with `title` and `text`; OK closes it.
  void showErrorAlert(const QString& title, const QString& text, const char* image = "icon_warning",
                      QWidget* over = nullptr);

  // The busy animation laid over `view` (a sheet's confirm button) while its
  // task runs; one at a time.
  void startTaskingAnimation(QWidget* view);
  void stopTaskingAnimation();
  TaskStopAnimationView* taskingAnimationView() const { return taskingAnimationView_; }

  // Where the sidebar cover notices go (the default centre unless set).
  void setNotificationCenter(vc::NotificationCenter* center) { center_ = center; }

  uint64_t taskId() const { return taskId_; }
  // The text shown for a task's failure code.
  static QString failureText(int64_t code);

 signals:
  // A task of `type` ended with `value` (after its sheets were updated).
  void taskEnded(uint64_t type, int64_t value);

 private:
  struct Guard;
  // Creates, fills and starts a task; false (with the refusal shown over
  // `over`) when the module refused it.
  bool runTask(uint64_t type, const Params& params, EndStep end, QWidget* over);
  void post(std::function<void()> job) const;
  void postNotice(const char* name) const;
  void close(SheetViewController* sheet);
  QWidget* presentingWindow() const;
  void startDiskEjectTask(const UIDiskEntry& disk, EjectDiskAlertViewController* sheet,
                          const std::vector<std::string>& volumeIds);
  void startVolumeUnMountTask(const UIVolumeEntry& volume, EjectDiskAlertViewController* sheet);
  void mountWithPassword(const UIVolumeEntry& volume, MountDiskAlertViewController* sheet, const QString& password);
  void showFormatDiskPasswordAlert(FormatDiskAlertViewController* format);
  void formatContinue(const UIVolumeEntry& volume, FormatDiskAlertViewController* format,
                      const UIFileSystemInfo& fs, const QString& name);
  void startVolumeEraseTask(const UIVolumeEntry& volume, const UIFileSystemInfo& fs, const QString& name,
                            const QString& password, const QString& hint);

  QPointer<QWidget> presenting_;
  TaskModule& tasks_;
  SheetPresenter& presenter_;
  FileSystemsOf fileSystems_;
  std::shared_ptr<Guard> guard_;
  QPointer<TaskStopAnimationView> taskingAnimationView_;
  vc::NotificationCenter* center_;
  uint64_t taskId_ = 0;
};
