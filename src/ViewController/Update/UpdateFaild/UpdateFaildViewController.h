// UpdateFaildViewController: the check-failed notice: "Failed to check for
// updates", the reason ("Please check your network connection" unless
// told another) and "Close". Title and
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
  static constexpr const char* kNetworkReason = "Please check your network connection";

  explicit UpdateFaildViewController(QWidget* parent = nullptr);

  // The reason shown under the title, an English text shown in the interface language.
  void setReason(const char* englishReason);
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
  const char* reason_ = kNetworkReason;
};
