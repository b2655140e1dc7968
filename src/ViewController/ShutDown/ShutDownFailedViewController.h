// ShutDownFailedViewController: the notice that the Mac was not shut down
// after a task, with the reason the shutdown command gave, and "Close".
// Each failure opens a new notice (a floating window without title-bar
// buttons); the application keeps running.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Dialogs/ContentViewController.h"

class HighLightButton;
class NotScrollTextView;

class ShutDownFailedViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeightBesidesTexts = 160;

  explicit ShutDownFailedViewController(QWidget* parent = nullptr);

  // Opens a new notice with `reason`.
  static void open(const QString& reason);

  void setReason(const QString& reason);
  void changeTextDisplay() override;

  NotScrollTextView* titleTextView() const { return titleTextView_; }
  NotScrollTextView* descTextView() const { return descTextView_; }
  HighLightButton* closeButton() const { return closeButton_; }

 private:
  void layoutControls();

  QString reason_;
  NotScrollTextView* titleTextView_;
  NotScrollTextView* descTextView_;
  HighLightButton* closeButton_;
  int titleHeight_ = 0;
  int descHeight_ = 0;
};
