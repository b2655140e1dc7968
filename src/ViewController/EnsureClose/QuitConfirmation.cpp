/*
 * Turns button presses into steps of the exit sequence and its stages into dialog states. open()
 * installs the button callback before the window shows; "Yes" starts the sequence, whose reports
 * arrive in stageChanged(). The sequence ignores a repeated "Yes" while it runs.
 */
#include "ViewController/EnsureClose/QuitConfirmation.h"

#include "Shared/AppConstants.h"
#include "Extension/Localize.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogWindowController.h"
#include "ViewController/EnsureClose/EnsureCloseViewController.h"

// The dialog pointer is taken once, so the window's content must be in place by now.
QuitConfirmation::QuitConfirmation(DialogWindowController* window, ExitSequence::Environment environment)
    : window_(window),
      dialog_(window->contentAs<EnsureCloseViewController>()),
      sequence_(std::move(environment)) {}

void QuitConfirmation::open() {
  dialog_->setContentText(AppConstants::quitAppTips());
  dialog_->configure([this](EnsureCloseViewController::ButtonType button) {
    if (button == EnsureCloseViewController::ButtonType::yes) {
      yes();
    } else {
      dialog_->closeWindow();
    }
  });
  window_->showAtCenter();
}

void QuitConfirmation::yes() {
  sequence_.start([this](ExitSequence::Stage stage, ExitSequence::Failure failure) { stageChanged(stage, failure); });
}

void QuitConfirmation::stageChanged(ExitSequence::Stage stage, ExitSequence::Failure failure) {
  switch (stage) {
    case ExitSequence::Stage::stoppingTasks:
      dialog_->showStopping(localize(kStoppingTask));
      break;
    case ExitSequence::Stage::stoppingService:
      dialog_->showStopping(localize(kStoppingService));
      break;
    case ExitSequence::Stage::quitting:
      dialog_->showStopping(localize(kQuitting));
      // The sequence calls quit after this returns, so the window closes first.
      dialog_->closeWindow();
      break;
    case ExitSequence::Stage::failed:
      // The overlay covers the message and the buttons, so it goes before the failure is told.
      dialog_->hideStopping();
      dialog_->contentTextView()->setString(
          localize(failure == ExitSequence::Failure::diskInUse ? kDiskInUse : kTaskDidNotStop));
      break;
    case ExitSequence::Stage::idle:
      break;
  }
}
