// UpdateSuccessViewController: the latest-version notice after a check
// from the menu that found nothing newer: "Congratulations", "You are using
// the latest version" and "Close". Its height follows the message.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include "ViewController/Dialogs/ContentViewController.h"

class HighLightButton;
class NotScrollTextView;

class UpdateSuccessViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeightBesidesMessage = 175;
  static constexpr int kMessageExtra = 5;

  explicit UpdateSuccessViewController(QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void okButtonClicked();

  QLabel* titleLabel() const { return titleLabel_; }
  NotScrollTextView* descTextView() const { return descTextView_; }
  HighLightButton* okButton() const { return okButton_; }
  int descTextViewHeight() const { return descHeight_; }

 private:
  void layoutControls();

  QLabel* titleLabel_;
  NotScrollTextView* descTextView_;
  HighLightButton* okButton_;
  int descHeight_ = 0;
};
