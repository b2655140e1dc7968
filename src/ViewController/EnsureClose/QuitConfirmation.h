// QuitConfirmation: the application's quit road through the confirm-exit
// dialog while a task runs.
//
// open() fills the dialog (the message, the button callback) and shows its
// window. "Stay on this Page" closes the window. "Yes" does not end the
// process at once: the dialog turns to its stopping state and the
// ExitSequence stops the task and the scans, waits for them, stops the NTFS
// write service, and only then closes the window and quits. When the task
// does not stop in time or a partition stays busy, the dialog says so and
// the application keeps running; "Yes" tries again.
//
// Threads: main thread only.
#pragma once

#include <QObject>

#include <memory>

#include "ViewController/EnsureClose/ExitSequence.h"

class DialogWindowController;
class EnsureCloseViewController;

class QuitConfirmation {
 public:
  // `window` holds an EnsureCloseViewController and outlives this object.
  QuitConfirmation(DialogWindowController* window, ExitSequence::Environment environment);

  void open();
  ExitSequence& sequence() { return sequence_; }

  // The texts of each stage (English keys).
  static constexpr const char* kStoppingTask = "Stopping the task…";
  static constexpr const char* kStoppingService = "Stopping NTFS writing…";
  static constexpr const char* kQuitting = "Quitting…";
  static constexpr const char* kTaskDidNotStop =
      "The task did not stop in time. Wait until it has ended, then quit again.";
  static constexpr const char* kDiskInUse = "Disk is in use";

 private:
  void yes();
  void stageChanged(ExitSequence::Stage stage, ExitSequence::Failure failure);

  DialogWindowController* window_;
  EnsureCloseViewController* dialog_;
  ExitSequence sequence_;
};
