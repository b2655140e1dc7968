// The operation sheets, each as the main window fills it, in its states:
// fresh, filled in, busy, failed.
#include <QPlainTextEdit>

#include "GalleryRegistry.h"
#include "Kit/Bundle.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/TaskStopAnimationView.h"
#include "Kit/Nib.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/EnterPassWordAlertViewController.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/FormatDiskAlertViewController.h"
#include "ViewController/Alert/FormatDiskPasswordAlertViewController.h"
#include "ViewController/Alert/RenameDiskAlertViewController.h"
#include "ViewController/Alert/RenameTextField.h"
#include "ViewController/Main/Alert/EjectDiskAlertViewController.h"
#include "ViewController/Main/Alert/FormatDiskProgressAlertViewController.h"
#include "ViewController/Main/Alert/MountDiskAlertViewController.h"
#include "ViewController/Main/Alert/SecureTextField.h"

namespace {

QImage icon(const char* name) { return vc::kit::Bundle::main().image(QString::fromLatin1(name)); }

// The last member is true for the encrypted entry alone. That entry shares its second string,
// "APFS", with the plain one, so the second string does not tell the two apart; the title or the
// flag does.
std::vector<UIFileSystemInfo> fileSystems() {
  return {{"MS-DOS (FAT32)", "MS-DOS FAT32", false},
          {"ExFAT", "ExFAT", false},
          {"APFS", "APFS", false},
          {"APFS (Encrypted)", "APFS", true},
          {"Mac OS Extended (Journaled)", "JHFS+", false}};
}

std::unique_ptr<QWidget> confirm() {
  auto s = std::make_unique<AlertViewController>();
  // The callback is empty here and in the other sheets below: a gallery sheet only has to be seen,
  // and its buttons start no operation.
  s->configure({icon("icon_warning"), "Stop the clone?", "The target disk will be left unusable until it is cloned again.",
                "Stop", "Continue"},
               [](AlertViewController::ButtonType) {});
  return s;
}

// No eject runs here, so the busy state is put together by hand: both buttons are disabled and an
// animation is laid over Yes.
std::unique_ptr<QWidget> eject(bool busy) {
  auto s = std::make_unique<EjectDiskAlertViewController>();
  s->configure({icon("icon_ejectDisk"), "Eject disk", QString::fromUtf8("Are you sure you want to Eject the external disk ‘Stick’"),
                "Yes", "No"},
               [](EjectDiskAlertViewController::ButtonType) {});
  if (busy) {
    s->yesButton()->setEnabled(false);
    s->noButton()->setEnabled(false);
    // The busy animation over Yes while the eject runs.
    auto* spinner = vc::kit::createFromNib<TaskStopAnimationView>().release();
    // The release() above left the spinner without an owner. As a child of the Yes button it is
    // deleted with the sheet, and the geometry below counts from the button's top left corner.
    spinner->setParent(s->yesButton());
    // The height follows the constant the sheets share, but the 105 is a plain number: if the
    // button's width changes, change it here too.
    spinner->setGeometry(QRect(QPoint(0, 0), QSize(105, SheetViewController::kButtonHeight)));
    // No title, so the animation stands alone on the button.
    spinner->setCustomTitle(QString());
    spinner->startAnimation();
  }
  return s;
}

// Uses the same sheet class as eject, with another icon and text. The long volume name shows how
// the sheet copes with a message that needs more room.
std::unique_ptr<QWidget> unmount() {
  auto s = std::make_unique<EjectDiskAlertViewController>();
  s->configure({icon("icon_umount"), "Umount Volume",
                QString::fromUtf8("Are you sure you want to Unmount the volume ‘Photos 2024 and the long archive name’"),
                "Yes", "No"},
               [](EjectDiskAlertViewController::ButtonType) {});
  return s;
}

// The caller gives the title, the text and the icon's name, so one function serves all the error
// samples. This sheet has a single button, hence a callback without arguments.
std::unique_ptr<QWidget> error(const QString& title, const QString& text, const char* image) {
  auto s = std::make_unique<ErrorAlertViewController>();
  s->configure({icon(image), title, text, "OK"}, [] {});
  return s;
}

std::unique_ptr<QWidget> mount(const QString& typed, bool busy) {
  auto s = std::make_unique<MountDiskAlertViewController>();
  s->configure({icon("icon_mount"), "Mount", QString::fromUtf8("Enter the password to unlock disk ‘Vault’"), "Cancel", "Mount",
                "Password"},
               [](InputAlertViewController::ButtonType, const QString&) {});
  // Typed after configure, so that filling the sheet cannot replace the text. The password, rename
  // and format sheets below keep the same order.
  s->passwordTextField()->setText(typed);
  // Set last, on a field that is already filled: the busy sample then differs from the typed one
  // by this call alone.
  if (busy) s->setBusy(true);
  return s;
}

std::unique_ptr<QWidget> password(const QString& typed) {
  auto s = std::make_unique<EnterPassWordAlertViewController>();
  s->configure({icon("icon_warning"), "Tarnwick Volcraft", "Enter your password to allow this operation", "Cancel", "OK",
                "Password"},
               [](InputAlertViewController::ButtonType, const QString&) {});
  s->passwordTextField()->setText(typed);
  return s;
}

std::unique_ptr<QWidget> rename(const QString& typed) {
  auto s = std::make_unique<RenameDiskAlertViewController>();
  s->configure({icon("icon_rename"), "Rename", QString::fromUtf8("Type the new name for ‘STICK’"), "Cancel", "OK", "No Name"},
               [](InputAlertViewController::ButtonType, const QString&) {});
  s->renameTextField()->setText(typed);
  return s;
}

std::unique_ptr<QWidget> format(const QString& typed) {
  auto s = std::make_unique<FormatDiskAlertViewController>();
  // "MS-DOS (FAT32)" repeats the title of the first entry of fileSystems(), so the sheet starts on
  // a file system that is in its list. Change the two together.
  s->configure({icon("icon_format"), QString::fromUtf8("Format ‘EXTDATA’"),
                QString::fromUtf8("Warning, All data on ‘EXTDATA’ will be destroyed"), "Cancel", "Continue", "No Name",
                "MS-DOS (FAT32)", fileSystems()},
               [](FormatDiskAlertViewController::ButtonType, const QString&, int) {},
               [](bool) {});
  s->nameValueTextField()->setText(typed);
  return s;
}

std::unique_ptr<QWidget> formatPassword(bool filled) {
  auto s = std::make_unique<FormatDiskPasswordAlertViewController>();
  s->configure([](FormatDiskPasswordAlertViewController::ButtonType, const QString&, const QString&) {});
  if (filled) {
    // Both fields get the same words, because the sample is registered as matching. Change one and
    // the other has to follow.
    s->passwordValueLabel()->setText("correct horse");
    s->verifyValueLabel()->setText("correct horse");
    s->hintTextView()->setPlainText("the stable");
  }
  return s;
}

// State 0 leaves the animation running, 1 is finished and 2 is failed; any other number gives the
// same sheet as 0.
std::unique_ptr<QWidget> progress(int state) {
  auto s = std::make_unique<FormatDiskProgressAlertViewController>();
  s->configure({"Erasing 'EXTDATA' and creating 'PHOTOS'", "Formatting disk2s2 as ExFAT with name 'PHOTOS'"});
  s->startAnimation();
  if (state == 1) {
    s->stopAnimation();
    // The finish button is enabled in both end states. The running sample leaves it as the sheet
    // sets it up.
    s->finishButton()->setEnabled(true);
  } else if (state == 2) {
    // The failed sample goes through setFailure and makes no stopAnimation call of its own.
    s->setFailure("Erase failed: OS system erase volume failed");
    s->finishButton()->setEnabled(true);
  }
  return s;
}

// The lambdas put the arguments in place, since an entry's builder takes none. A sheet is built
// when its entry is called, not when it is registered.
GalleryRegistration sheets([](GalleryRegistry& r) {
  r.add("alerts/AlertViewController/normal", [] { return confirm(); });
  r.add("alerts/EjectDiskAlert/eject", [] { return eject(false); });
  r.add("alerts/EjectDiskAlert/eject-busy", [] { return eject(true); });
  r.add("alerts/EjectDiskAlert/unmount", [] { return unmount(); });
  r.add("alerts/ErrorAlert/eject-failed", [] {
    return error("Warning", "Eject 'Stick' failed, because it is in use", "icon_diskUtility");
  });
  r.add("alerts/ErrorAlert/operation-failed", [] {
    return error("Error occurred", "Mount failed: diskutil: could not mount disk2s1 (the volume is damaged)", "icon_warning");
  });
  // Right-click "Open" where nothing opens folders.
  r.add("alerts/ErrorAlert/open-failed", [] {
    return error("Error occurred", "The volume could not be opened: xdg-open was not found", "icon_warning");
  });
  r.add("alerts/MountDiskAlert/empty", [] { return mount("", false); });
  r.add("alerts/MountDiskAlert/typed", [] { return mount("secret", false); });
  r.add("alerts/MountDiskAlert/busy", [] { return mount("secret", true); });
  r.add("alerts/EnterPassWordAlert/empty", [] { return password(""); });
  r.add("alerts/RenameDiskAlert/empty", [] { return rename(""); });
  r.add("alerts/RenameDiskAlert/typed", [] { return rename("PHOTOS"); });
  r.add("alerts/FormatDiskAlert/empty", [] { return format(""); });
  // The extra function receives the widget that format() built and presses the file system button
  // to open the list. The static_cast is not checked at run time: it holds because this entry's
  // builder returns a FormatDiskAlertViewController, so change the two together.
  r.add("alerts/FormatDiskAlert/list-open", [] { return format("PHOTOS"); },
        [](QWidget& w) { static_cast<FormatDiskAlertViewController&>(w).fileSystemButtonClicked(); });
  r.add("alerts/FormatDiskPasswordAlert/empty", [] { return formatPassword(false); });
  r.add("alerts/FormatDiskPasswordAlert/matching", [] { return formatPassword(true); });
  r.add("alerts/FormatDiskProgressAlert/running", [] { return progress(0); });
  r.add("alerts/FormatDiskProgressAlert/finished", [] { return progress(1); });
  r.add("alerts/FormatDiskProgressAlert/failed", [] { return progress(2); });
});

}  // namespace
