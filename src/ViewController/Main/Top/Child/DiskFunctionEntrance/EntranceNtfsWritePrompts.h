// EntranceNtfsWritePrompts: what the NTFS write row says to the user - the
// dialog of programs that hold the volume (its two answers go back to the
// row), the error notice for a code of the NTFS write service, and the two
// instruction prompts (re-plug an external disk, re-mount an internal NTFS
// partition). Each opening makes a new dialog or sheet.
//
// The sheets go through the sheet presenter on the page's presenting view,
// so "isAlertShowing" is true exactly while one is up; with no presenting
// view nothing is shown and the flag is left alone.
//
// Threads: every open call from any thread (it moves to the main thread);
// the answers run on the main thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "LogicalLayer/NTFSModule/ConflicAppInfo.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureHost.h"

class EntranceNtfsWritePrompts : public QObject {
  Q_OBJECT
 public:
  using List = std::shared_ptr<std::vector<ConflicAppInfo>>;

  EntranceNtfsWritePrompts(EntranceFeatureHost& host, EntranceServices services, QObject* parent = nullptr);

  // "Disable them and Continue" runs `onContinue`; "Cancel" and the dialog's
  // own close control run `onCancel`.
  void showExtensionConflictWC(List list, std::function<void()> onContinue, std::function<void()> onCancel);
  void showNTFSErrorCodeInfoAlert(int64_t errorCode);
  void showRepluginTheExternalDiskAlert();
  void showRemountTheInternalDiskAlert();

  // The text of the error notice for `code`.
  static QString errorText(int64_t code);

  // The last opened of each, while it is up (tests).
  ExtensionConflictWindowController* conflictWindow() const { return conflictWindow_; }
  ErrorAlertViewController* errorSheet() const { return errorSheet_; }
  AlertViewController* instructionSheet() const { return instructionSheet_; }

 private:
  void showInstruction(const char* title, const char* description);

  EntranceFeatureHost& host_;
  EntranceServices services_;
  QPointer<ExtensionConflictWindowController> conflictWindow_;
  QPointer<ErrorAlertViewController> errorSheet_;
  QPointer<AlertViewController> instructionSheet_;
  EntranceMainHop hop_{this};
};
