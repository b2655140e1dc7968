// EnsureCloseViewController: the confirm-exit dialog, asking whether to
// leave the program while a long task runs. It shows a title, a message and
// two buttons, and reports the pressed button to the callback its opener
// configured; it never closes its own window.
//
// For the quit road it also has a stopping state (see QuitConfirmation):
// while the task is being stopped, the task-stop overlay covers the dialog
// with what is being done, and a stop that could not finish is told in the
// message, with the buttons back.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>

#include "View/TaskStopAnimationView.h"
#include "ViewController/Dialogs/ContentViewController.h"

class BorderButton;
class HighLightButton;
class NotScrollTextView;

class QAbstractButton;

class EnsureCloseViewController : public ContentViewController {
  Q_OBJECT
 public:
  enum class ButtonType { yes, stay };
  using ButtonActionCallback = std::function<void(ButtonType)>;

  static constexpr int kWidth = 260;
  static constexpr int kHeight = 251;

  explicit EnsureCloseViewController(QWidget* parent = nullptr);

  void configure(ButtonActionCallback callback) { buttonActionCallback_ = std::move(callback); }
  QString contentText() const { return contentText_; }
  void setContentText(const QString& text);

  void changeTextDisplay() override;
  void buttonClicked(QAbstractButton* sender);

  // The stopping state of the quit road.
  void showStopping(const QString& title);
  void hideStopping();
  bool isStopping() const { return stopOverlay_ != nullptr; }
  TaskStopAnimationView* stopOverlay() const { return stopOverlay_; }

  // Outlets.
  QLabel* titleLabel() const { return titleLabel_; }
  NotScrollTextView* contentTextView() const { return contentTextView_; }
  HighLightButton* stayButton() const { return stayButton_; }
  BorderButton* yesButton() const { return yesButton_; }

 private:
  void layoutControls();

  ButtonActionCallback buttonActionCallback_;
  QString contentText_;
  QLabel* titleLabel_;
  NotScrollTextView* contentTextView_;
  HighLightButton* stayButton_;
  BorderButton* yesButton_;
  QPointer<TaskStopAnimationView> stopOverlay_;
};
