// ShellDialogs: how the application shell fills the dialogs it opens but
// does not build - the confirm-exit window, the new-version dialog with its
// release-notes measurer, the generic error sheet - and the road the process
// takes out once the user confirmed quitting during a task.
//
// The screens that build those dialogs fill these hooks in when they register
// their scenes; the shell calls them with the window its registry made (or
// the sheet it instantiated). An empty hook means that dialog has not been
// built into the application: the shell then falls back as each hook says.
//
// Threads: hooks are set at start-up and called on the main thread.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

enum class ConfirmExitChoice { yes, stay };

struct NewVersionContent {
  QString contentHTML;   // release notes
  QString versionDesc;   // the new version number
  QString downloadURL;
  QSize preferredContentSize;
};

struct ErrorSheetContent {
  QString image;  // a picture of the resources
  QString title;
  QString descContent;
  QString okButtonTitle;
};

struct ShellDialogs {
  // Sets the confirm-exit message and the handler of its two buttons. Empty:
  // the shell cannot ask, and a quit during a task is refused.
  std::function<void(QWidget* ensureCloseWindow, const QString& contentText,
                     std::function<void(ConfirmExitChoice)> buttonActionCallback)>
      configureConfirmExit;

  // Fills the new-version dialog. Empty: nothing is shown for a new version.
  std::function<void(QWidget* updateWindow, const NewVersionContent& content)> configureNewVersion;

  // Gives the check-failed notice its reason (an English text, shown in the
  // interface language). Empty: the notice shows its own message.
  std::function<void(QWidget* updateFaildWindow, const char* reason)> configureCheckFailed;

  // Measures release notes laid out in the new-version dialog and calls the
  // completion on the main thread with the height in points. Empty: the
  // shell lays the notes out in a plain text document of the dialog's width.
  std::function<void(const QString& html, std::function<void(double height)> completion)> calculateHeight;

  // Fills an error sheet made from the scene "ErrorAlert"/"ErrorAlertWC";
  // `ok` runs when its button is pressed (the sheet does not dismiss
  // itself: ShellErrorSheet does). Empty (or no such scene): the shell
  // shows a standard warning.
  std::function<void(QWidget* errorAlertWindow, const ErrorSheetContent& content, std::function<void()> ok)>
      configureErrorAlert;

  // After the user confirmed quitting while work runs: stop the running task
  // and the space scans, wait for them to end (bounded), stop the NTFS write
  // service, then end the process. Empty: the shell's own ExitRoad.
  std::function<void()> exitRoad;

  // The application's hooks.
  static ShellDialogs& shared();
};
