/*
 * Carries out the choices of the disk and volume menus, either asking through a sheet first or
 * starting a task at once. Tasks go through runTask(), which creates one, adds its parameters,
 * installs the progress callback and starts it. The callback brings the final value back to this
 * object's thread, where the caller's end step clears the busy state and tells the user of a
 * failure: 100 is success, a negative value an error code. When runTask() returns false the end
 * step never runs, so each caller has to undo its own mask, animation or sheet.
 */
#include "ViewController/Main/MainVC/DiskMenuOperations.h"

#include <QElapsedTimer>
#include <QWidget>

#include <mutex>

#include "Shared/FormatDiskSecret.h"
#include "Shared/NotificationNames.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/NotificationCenter.h"
#include "Tools/MessageInfo.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/FormatDiskAlertViewController.h"
#include "ViewController/Alert/FormatDiskPasswordAlertViewController.h"
#include "ViewController/Alert/RenameDiskAlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetWindowController.h"
#include "ViewController/Main/Alert/EjectDiskAlertViewController.h"
#include "ViewController/Main/Alert/FormatDiskProgressAlertViewController.h"
#include "ViewController/Main/Alert/MountDiskAlertViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceLayout.h"

namespace {

// Task types for CreateTask(). The numbers 28 to 44 in the runTask() calls are parameter ids, and
// no two task types here share one.
constexpr uint64_t kEject = 8, kOpenVolume = 9, kMount = 10, kUnmount = 11, kRename = 12, kErase = 13;
// These two codes are singled out by the end steps: the first gets a warning text of its own, the
// second a different title and, when erasing, a different course.
constexpr int64_t kEjectFailed = -0x1070002;
constexpr int64_t kNameRule = -0x1070017;

// A missing value becomes empty text, so a task still gets the parameter and a message still gets
// its name filled in.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }
std::string s(const std::optional<std::string>& text) { return text.value_or(std::string()); }
QImage image(const char* name) { return vc::kit::Bundle::main().image(QString::fromLatin1(name)); }

// A format text: localised first, then the values put in unchanged and never
// read as a format again (a name may hold "%@").
QString fill(const char* english, const QString& a, const QString& b = {}, const QString& c = {}) {
  return EntranceLayout::fillFormat(localize(english), {a, b, c});
}

}  // namespace

// Task threads reach the object through this; the destructor cuts the link.
struct DiskMenuOperations::Guard {
  // Each task callback holds a shared_ptr to this struct, so the mutex can still be locked after
  // the object itself is gone.
  std::mutex mutex;
  DiskMenuOperations* self = nullptr;  // guarded by mutex
};

DiskMenuOperations::DiskMenuOperations(QWidget* presenting, TaskModule& tasks, SheetPresenter& presenter,
                                       FileSystemsOf fileSystems)
    : presenting_(presenting),
      tasks_(tasks),
      presenter_(presenter),
      fileSystems_(std::move(fileSystems)),
      guard_(std::make_shared<Guard>()),
      center_(&vc::NotificationCenter::defaultCenter()) {
  guard_->self = this;
}

DiskMenuOperations::~DiskMenuOperations() {
  {
    // Waits for a callback that holds the lock; a later one finds null and returns. Calls already
    // queued on this object are dropped by Qt when it is destroyed.
    std::lock_guard lock(guard_->mutex);
    guard_->self = nullptr;
  }
  // While the view has a parent, that parent deletes it. stopTaskingAnimation() leaves it without
  // one, and then the deletion falls to this destructor.
  if (taskingAnimationView_ && !taskingAnimationView_->parentWidget()) delete taskingAnimationView_.data();
}

QString DiskMenuOperations::failureText(int64_t code) {
  return localize(MessageInfo::getDiskManErrorInfoDetailMessage(code));
}

QWidget* DiskMenuOperations::presentingWindow() const { return presenting_; }

void DiskMenuOperations::post(std::function<void()> job) const {
  // The lock keeps the object alive until the job is queued. The job runs later from the event
  // loop, even when the caller is already on the object's thread.
  std::lock_guard lock(guard_->mutex);
  if (guard_->self) QMetaObject::invokeMethod(guard_->self, std::move(job), Qt::QueuedConnection);
}

void DiskMenuOperations::close(SheetViewController* sheet) { presenter_.dismiss(sheet); }

void DiskMenuOperations::postNotice(const char* name) const { center_->post(name); }

void DiskMenuOperations::startTaskingAnimation(QWidget* view) {
  if (!view) return;
  // One animation view serves all sheets: it is moved onto whichever button is busy, so only one
  // button can show it at a time.
  if (!taskingAnimationView_) taskingAnimationView_ = vc::kit::createFromNib<TaskStopAnimationView>().release();
  taskingAnimationView_->setParent(view);
  taskingAnimationView_->setGeometry(view->rect());
  taskingAnimationView_->setCustomTitle(QString());
  // setParent() hides a widget, so show() has to come after it.
  taskingAnimationView_->show();
  taskingAnimationView_->raise();
  taskingAnimationView_->startAnimation();
}

void DiskMenuOperations::stopTaskingAnimation() {
  if (!taskingAnimationView_) return;
  taskingAnimationView_->stopAnimation();
  taskingAnimationView_->hide();
  // Detached so that a later deletion of the button does not take the shared view along. End steps
  // therefore stop the animation before they close the sheet.
  taskingAnimationView_->setParent(nullptr);
}

// --- the menu ----------------------------------------------------------------

void DiskMenuOperations::clickedDiskItem(const UIDiskEntry& disk, const std::vector<std::string>& volumeIds,
                                         SideBarRightClickMenuActionType action) {
  if (action == SideBarRightClickMenuActionType::eject) showEjectDiskAlert(disk, volumeIds);
}

void DiskMenuOperations::clickedVolumeItem(const UIVolumeEntry& volume, SideBarRightClickMenuActionType action) {
  using A = SideBarRightClickMenuActionType;
  // Opening, and mounting a volume that is not encrypted, start at once; the other handled actions
  // put up a sheet first.
  switch (action) {
    case A::open: startVolumeOpenTask(volume); break;
    case A::mount: startVolumeMountTask(volume); break;
    case A::umount: showUmountVolumeAlert(volume); break;
    case A::rename: showRenameDiskAlert(volume); break;
    case A::format: {
      // The list comes from the owner's function. Without that function, or with an empty list, no
      // format sheet opens.
      const auto offered = fileSystems_ ? fileSystems_(volume) : std::vector<UIFileSystemInfo>{};
      if (!offered.empty()) showFormatDiskAlert(volume, offered);
      break;
    }
    default: break;
  }
}

// --- tasks -------------------------------------------------------------------

bool DiskMenuOperations::runTask(uint64_t type, const Params& params, EndStep end, QWidget* over) {
  // A true result means the task has started and `end` follows later through the event loop. On
  // false the user has already been shown an alert, over `over` or, when that is null, over the
  // main window, so callers only clean up.
  int64_t code = 0;
  const uint64_t id = tasks_.CreateTask(type, &code);
  // An id of 0 means that no task was made. If no code came with it, kEngineUnavailable supplies
  // the text.
  if (id == 0) {
    showErrorAlert(localize("Error occurred"), failureText(code != 0 ? code : TaskModule::kEngineUnavailable),
                   "icon_warning", over);
    return false;
  }
  taskId_ = id;
  for (const auto& [param, value] : params) {
    // Reset for each parameter, so that the alert reports the code of the one that failed.
    code = 0;
    if (!tasks_.AddTaskParameter(param, value, &code)) {
      // From here on the task exists in the module, so each way out has to remove it: here, after
      // a failed start, and at its end in the callback.
      tasks_.RemoveTaskParameterById(id, "");
      showErrorAlert(localize("Error occurred"), failureText(code), "icon_warning", over);
      return false;
    }
  }
  TaskModule* tasks = &tasks_;
  auto guard = guard_;
  // Installed before StartTask(), so that even a task that ends at once is heard. It captures the
  // guard and not `this`, because it may run after the object is gone. A value of 42 is mere
  // progress and is ignored; 100 or a negative code goes on as the end.
  tasks_.setPgCallback([tasks, guard, type, end, id](TASK_PROGRESSTYPE, uint64_t taskId, int64_t value, uint32_t) {
    // The module's callback is shared: another task's end is not this one's.
    if (taskId != id || (value != 100 && value >= 0)) return;
    // Comes before the guard check, so the task is removed even when nobody is left to hear of its
    // end.
    tasks->RemoveTaskParameterById(taskId, "");
    // Held until the call is queued; otherwise the destructor could finish between the null check
    // and the use of `self`.
    std::lock_guard lock(guard->mutex);
    if (!guard->self) return;
    DiskMenuOperations* self = guard->self;
    // End steps touch widgets, so they are queued to the object's thread and do not run on the
    // task's. The signal follows `end`, so its listeners find the sheet or mask already dealt
    // with.
    QMetaObject::invokeMethod(
        self,
        [self, end, type, value] {
          end(value);
          emit self->taskEnded(type, value);
        },
        Qt::QueuedConnection);
  });
  if (!tasks_.StartTask(id)) {
    tasks_.RemoveTaskParameterById(id, "");
    showErrorAlert(localize("Error occurred"), failureText(TaskModule::kEngineUnavailable), "icon_warning", over);
    return false;
  }
  return true;
}

void DiskMenuOperations::showErrorAlert(const QString& title, const QString& text, const char* icon, QWidget* over) {
  auto* sheet = instantiateSheet<ErrorAlertViewController>("ErrorAlert");
  sheet->configure({image(icon), title, text, localize("OK")}, [this, sheet] { close(sheet); });
  // An alert about a sheet that stays open is put over that sheet, as the password mount does.
  presenter_.present(sheet, over ? over : presentingWindow());
}

// --- eject -------------------------------------------------------------------

void DiskMenuOperations::showEjectDiskAlert(const UIDiskEntry& disk, const std::vector<std::string>& volumeIds) {
  auto* sheet = instantiateSheet<EjectDiskAlertViewController>("EjectDiskAlert");
  // The handler keeps copies of the disk and the ids, since the click comes long after this
  // function has returned and its references may no longer hold.
  sheet->configure({image("icon_ejectDisk"), localize("Eject disk"),
                    fill("Are you sure you want to Eject the external disk ‘%@’", q(disk.diskName)), localize("Yes"),
                    localize("No")},
                   [this, sheet, disk, volumeIds](EjectDiskAlertViewController::ButtonType button) {
                     if (button == EjectDiskAlertViewController::ButtonType::no) return close(sheet);
                     // With both buttons off, a second click can neither start another eject nor
                     // close the sheet while the task runs.
                     sheet->yesButton()->setEnabled(false);
                     sheet->noButton()->setEnabled(false);
                     startTaskingAnimation(sheet->yesButton());
                     startDiskEjectTask(disk, sheet, volumeIds);
                   });
  presenter_.present(sheet, presentingWindow());
}

void DiskMenuOperations::startDiskEjectTask(const UIDiskEntry& disk, EjectDiskAlertViewController* sheet,
                                            const std::vector<std::string>& volumeIds) {
  // The sheet may be deleted while the task runs; the QPointer then turns null and the end step
  // skips closing it.
  QPointer<EjectDiskAlertViewController> held(sheet);
  const QString name = q(disk.diskName);
  const bool started = runTask(kEject, {{28, s(disk.diskIdentifier)}, {29, volumeIds}}, [this, held, name](int64_t v) {
    stopTaskingAnimation();
    // Closed on success and failure alike, so an alert that follows goes over the main window.
    if (held) close(held);
    HomeInfo::sendResultMenuInfo("Result_EjectDisk", v == 100,
                                 v == 100 ? std::string() : MessageInfo::getDiskManErrorInfoDetailMessage(v).toStdString());
    // The busy case names the disk in a warning; other negative codes show their own text, and 100
    // shows nothing.
    if (v == kEjectFailed) {
      showErrorAlert(localize("Warning"), fill("Eject '%@' failed, because it is in use", name), "icon_diskUtility");
    } else if (v < 0) {
      showErrorAlert(localize("Error occurred"), failureText(v));
    }
  }, nullptr);
  // No end step will come, so the animation and the sheet are cleared here; runTask() has already
  // shown the reason.
  if (!started) {
    stopTaskingAnimation();
    close(sheet);
  }
}

// --- open, mount, unmount ----------------------------------------------------

void DiskMenuOperations::startVolumeOpenTask(const UIVolumeEntry& volume) {
  // Posted before the task starts, so that the removal cannot overtake it. Each add is matched by
  // one removal, from the end step or, after a failed start, from the last line.
  postNotice(NotificationName::sideBarAddMaskView);
  const bool started = runTask(kOpenVolume, {{30, s(volume.mountPoint)}},
                               [this](int64_t v) {
                                 postNotice(NotificationName::sideBarRemoveMaskView);
                                 if (v < 0) showErrorAlert(localize("Error occurred"), failureText(v));
                               },
                               nullptr);
  if (!started) postNotice(NotificationName::sideBarRemoveMaskView);
}

void DiskMenuOperations::startVolumeMountTask(const UIVolumeEntry& volume) {
  // An encrypted volume needs its password first, so this branch only puts up the sheet; the task
  // starts in mountWithPassword(). The sheet shows the busy state itself, and no mask is posted on
  // that path.
  if (volume.bEncrypted) {
    auto* sheet = instantiateSheet<MountDiskAlertViewController>("MountDiskAlert");
    sheet->configure({image("icon_mount"), localize("Mount"),
                      fill("Enter the password to unlock disk ‘%@’", q(volume.volumeName)), localize("Cancel"),
                      localize("Mount"), localize("Password")},
                     [this, sheet, volume](InputAlertViewController::ButtonType button, const QString& password) {
                       if (button == InputAlertViewController::ButtonType::cancel) return close(sheet);
                       mountWithPassword(volume, sheet, password);
                     });
    presenter_.present(sheet, presentingWindow());
    return;
  }
  postNotice(NotificationName::sideBarAddMaskView);
  const bool started =
      runTask(kMount, {{31, s(volume.diskIdentifier)}, {32, TaskParam::Flag(false)}, {33, std::string()}},
              [this](int64_t v) {
                postNotice(NotificationName::sideBarRemoveMaskView);
                // The result is sent for both outcomes, with the error text only on failure.
                HomeInfo::sendResultMenuInfo(
                    "Result_MountVol", v == 100,
                    v == 100 ? std::string() : MessageInfo::getDiskManErrorInfoDetailMessage(v).toStdString());
                if (v < 0) showErrorAlert(localize("Error occurred"), failureText(v));
              },
              nullptr);
  if (!started) postNotice(NotificationName::sideBarRemoveMaskView);
}

void DiskMenuOperations::mountWithPassword(const UIVolumeEntry& volume, MountDiskAlertViewController* sheet,
                                           const QString& password) {
  // Set before the start and taken back on each failing path, so the user can type again; after
  // success the sheet simply closes.
  sheet->setBusy(true);
  startTaskingAnimation(sheet->okButton());
  QPointer<MountDiskAlertViewController> held(sheet);
  const bool started = runTask(
      kMount, {{31, s(volume.diskIdentifier)}, {32, TaskParam::Flag(true)}, {33, password.toStdString()}},
      [this, held](int64_t v) {
        stopTaskingAnimation();
        HomeInfo::sendResultMenuInfo(
            "Result_MountVol", v == 100,
            v == 100 ? std::string() : MessageInfo::getDiskManErrorInfoDetailMessage(v).toStdString());
        // Stands after the report, so the result is sent even when the sheet is gone. What follows
        // needs the sheet, as the alert is placed over it.
        if (!held) return;
        if (v == 100) return close(held);
        // Another try stays possible: the sheet keeps the typed text.
        held->setBusy(false);
        held->shakeWindow();
        showErrorAlert(localize("Error occurred"), failureText(v), "icon_warning", held);
      },
      sheet);
  if (!started) {
    stopTaskingAnimation();
    sheet->setBusy(false);
  }
}

void DiskMenuOperations::showUmountVolumeAlert(const UIVolumeEntry& volume) {
  // Shares the eject sheet's class and its Yes and No buttons; only picture, texts and task
  // differ.
  auto* sheet = instantiateSheet<EjectDiskAlertViewController>("EjectDiskAlert");
  sheet->configure({image("icon_umount"), localize("Umount Volume"),
                    fill("Are you sure you want to Unmount the volume ‘%@’", q(volume.volumeName)), localize("Yes"),
                    localize("No")},
                   [this, sheet, volume](EjectDiskAlertViewController::ButtonType button) {
                     if (button == EjectDiskAlertViewController::ButtonType::no) return close(sheet);
                     sheet->yesButton()->setEnabled(false);
                     sheet->noButton()->setEnabled(false);
                     startTaskingAnimation(sheet->yesButton());
                     startVolumeUnMountTask(volume, sheet);
                   });
  presenter_.present(sheet, presentingWindow());
}

void DiskMenuOperations::startVolumeUnMountTask(const UIVolumeEntry& volume, EjectDiskAlertViewController* sheet) {
  // As with eject, the end step holds the sheet weakly and the name by copy, because it runs after
  // this function has returned.
  QPointer<EjectDiskAlertViewController> held(sheet);
  const QString name = q(volume.volumeName);
  const bool started = runTask(
      kUnmount, {{34, s(volume.diskIdentifier)}, {35, TaskParam::Flag(volume.bEncrypted)}},
      [this, held, name](int64_t v) {
        stopTaskingAnimation();
        if (held) close(held);
        HomeInfo::sendResultMenuInfo(
            "Result_UnmountVol", v == 100,
            v == 100 ? std::string() : MessageInfo::getDiskManErrorInfoDetailMessage(v).toStdString());
        if (v < 0) {
          showErrorAlert(localize("Warning"), fill("Unmount '%@' failed, because it is in use", name),
                         "icon_diskUtility");
        }
      },
      nullptr);
  if (!started) {
    // The same clean-up as in the end step, for a task that never started.
    stopTaskingAnimation();
    close(sheet);
  }
}

// --- rename ------------------------------------------------------------------

void DiskMenuOperations::showRenameDiskAlert(const UIVolumeEntry& volume) {
  auto* sheet = instantiateSheet<RenameDiskAlertViewController>("RenameDiskAlert");
  sheet->configure({image("icon_rename"), localize("Rename"), fill("Type the new name for ‘%@’", q(volume.volumeName)),
                    localize("Cancel"), localize("OK"), localize("No Name")},
                   [this, sheet, volume](InputAlertViewController::ButtonType button, const QString& name) {
                     if (button == InputAlertViewController::ButtonType::cancel) return close(sheet);
                     // Locked until the task ends, so one confirmed name leads to one rename task.
                     sheet->okButton()->setEnabled(false);
                     sheet->cancelButton()->setEnabled(false);
                     startTaskingAnimation(sheet->okButton());
                     QPointer<RenameDiskAlertViewController> held(sheet);
                     // The volume's file system name goes along with the new name as parameter 38.
                     const bool started = runTask(
                         kRename,
                         {{36, s(volume.diskIdentifier)}, {37, name.toStdString()}, {38, s(volume.filesystemName)}},
                         [this, held](int64_t v) {
                           stopTaskingAnimation();
                           // A failed rename closes the sheet too, unlike a failed password mount,
                           // so another try begins at the menu.
                           if (held) close(held);
                           HomeInfo::sendResultMenuInfo(
                               "Result_RenameVol", v == 100,
                               v == 100 ? std::string()
                                        : MessageInfo::getDiskManErrorInfoDetailMessage(v).toStdString());
                           // Only the title depends on the code: kNameRule is headed "Error",
                           // other negative codes "Error occurred". The text comes from the code
                           // in both cases.
                           if (v < 0) showErrorAlert(localize(v == kNameRule ? "Error" : "Error occurred"), failureText(v));
                         },
                         nullptr);
                     if (!started) {
    stopTaskingAnimation();
    close(sheet);
  }
                   });
  presenter_.present(sheet, presentingWindow());
}

// --- format ------------------------------------------------------------------

void DiskMenuOperations::showFormatDiskAlert(const UIVolumeEntry& volume,
                                             const std::vector<UIFileSystemInfo>& fileSystems) {
  // front() below needs at least one entry, so the check is made here as well as in the menu
  // handler.
  if (fileSystems.empty()) return;
  // A password left from an earlier format sheet must not be used for this volume.
  FormatDiskSecret::shared().clear();
  auto* sheet = instantiateSheet<FormatDiskAlertViewController>("FormatDiskAlert");
  const QString name = q(volume.volumeName);
  sheet->configure(
      {image("icon_format"), fill("Format ‘%@’", name), fill("Warning, All data on ‘%@’ will be destroyed", name),
       localize("Cancel"), localize("Continue"), localize("No Name"), q(fileSystems.front().fsUserVisibleName),
       fileSystems},
      [this, sheet, volume, fileSystems](FormatDiskAlertViewController::ButtonType button, const QString& newName,
                                         int index) {
        // The index is checked before it is used: with three file systems 0 to 2 continue, while
        // -1 or 3 ends like Cancel, dropping the stored password and closing the sheet.
        if (button == FormatDiskAlertViewController::ButtonType::cancel || index < 0 ||
            index >= static_cast<int>(fileSystems.size())) {
          FormatDiskSecret::shared().clear();
          return close(sheet);
        }
        formatContinue(volume, sheet, fileSystems[static_cast<size_t>(index)], newName);
      },
      [this, sheet](bool encrypted) {
        // Picking an encrypted file system asks for the password straight away; formatContinue()
        // asks again if none was stored.
        if (encrypted) showFormatDiskPasswordAlert(sheet);
      });
  presenter_.present(sheet, presentingWindow());
}

void DiskMenuOperations::showFormatDiskPasswordAlert(FormatDiskAlertViewController* format) {
  auto* sheet = instantiateSheet<FormatDiskPasswordAlertViewController>("FormatDiskPasswordAlert");
  sheet->configure([this, sheet](FormatDiskPasswordAlertViewController::ButtonType button, const QString& password,
                                 const QString& hint) {
    // The sheet only stores the password and hint and does not carry on with the format: the user
    // returns to the format sheet, and its Continue button picks them up. Any other button leaves
    // the store as it was.
    if (button == FormatDiskPasswordAlertViewController::ButtonType::choose) {
      FormatDiskSecret::shared().set(password, hint);
    }
    close(sheet);
  });
  presenter_.present(sheet, format);
}

void DiskMenuOperations::formatContinue(const UIVolumeEntry& volume, FormatDiskAlertViewController* format,
                                        const UIFileSystemInfo& fs, const QString& name) {
  QString password, hint;
  if (fs.isEncrypted) {
    // Without a stored password nothing is erased: the password sheet opens over the format sheet,
    // which stays, and Continue has to be pressed again.
    if (FormatDiskSecret::shared().isEmpty()) return showFormatDiskPasswordAlert(format);
    auto secret = FormatDiskSecret::shared().take();
    password = std::move(secret.password);
    hint = std::move(secret.hint);
  } else {
    // Drops a password typed for an encrypted choice that was then changed to an unencrypted one.
    FormatDiskSecret::shared().clear();
  }
  // The format sheet goes first, so the progress sheet takes its place over the main window.
  close(format);
  startVolumeEraseTask(volume, fs, name, password, hint);
}

void DiskMenuOperations::startVolumeEraseTask(const UIVolumeEntry& volume, const UIFileSystemInfo& fs,
                                              const QString& name, const QString& password, const QString& hint) {
  const QString personality = q(fs.fsPersonality);
  auto* progress = instantiateSheet<FormatDiskProgressAlertViewController>("FormatDiskProgressAlert");
  progress->configure({fill("Erasing '%@' and creating '%@'", q(volume.volumeName), name),
                       fill("Formatting %@ as %@ with name '%@'", q(volume.diskIdentifier), personality, name)});
  progress->finishButtonCallback([this, progress] { close(progress); });
  presenter_.present(progress, presentingWindow());
  progress->startAnimation();

  QPointer<FormatDiskProgressAlertViewController> held(progress);
  // The clock starts before the task is created, so the reported time covers the set-up too. It is
  // sent as seconds with two decimals: 83456 ms become "83.46".
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  const bool ok = runTask(
      kErase,
      {{39, s(volume.diskIdentifier)},
       {40, name.toStdString()},
       {41, personality.toStdString()},
       {42, TaskParam::Flag(fs.isEncrypted)},
       {43, password.toStdString()},
       {44, hint.toStdString()}},
      [this, held, personality, started](int64_t v) {
        const std::string seconds = QString::number(started->elapsed() / 1000.0, 'f', 2).toStdString();
        HomeInfo::sendResultFormatInfo(
            v == 100, personality.toStdString(),
            v == 100 ? std::string() : MessageInfo::getDiskManErrorInfoDetailMessage(v).toStdString(), seconds);
        // The result has been sent by now; the rest only changes the sheet and is skipped when
        // that is gone.
        if (!held) return;
        // This code closes the progress sheet and gets an alert of its own; other failures are
        // written into the sheet.
        if (v == kNameRule) {
          close(held);
          showErrorAlert(localize("Error"), failureText(v));
          return;
        }
        if (v == 100) {
          held->stopAnimation();
        } else {
          held->setFailure(fill("Erase failed: %@", failureText(v)));
        }
        // Enabled after success and failure alike: the sheet stays until the user has read the
        // outcome and closes it with this button.
        held->finishButton()->setEnabled(true);
      },
      nullptr);
  // No end step will come to enable the finish button, so the sheet is closed here.
  if (!ok) close(progress);
}
