// UpdateFaildViewController: the check-failed notice: "Failed to check for
// updates", "Please check your network connection" and "Close". Title and
// message both wrap, and the notice grows with them.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Dialogs/ContentViewController.h"

class HighLightButton;
class NotScrollTextView;

class UpdateFaildViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeightBesidesTexts = 160;
  static constexpr int kTextExtra = 3;

  explicit UpdateFaildViewController(QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void closeButtonClicked();

  NotScrollTextView* titleTextView() const { return titleTextView_; }
  NotScrollTextView* descTextView() const { return descTextView_; }
  HighLightButton* closeButton() const { return closeButton_; }
  int titleTextViewHeight() const { return titleHeight_; }
  int descTextViewHeight() const { return descHeight_; }

 private:
  void layoutControls();

  NotScrollTextView* titleTextView_;
  NotScrollTextView* descTextView_;
  HighLightButton* closeButton_;
  int titleHeight_ = 0;
  int descHeight_ = 0;
};
