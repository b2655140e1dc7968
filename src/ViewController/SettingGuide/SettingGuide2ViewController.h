// SettingGuide2ViewController: the second setup guide - asks the user to
// allow the disk-health extension in the Privacy & Security settings and
// offers a button that opens that pane (the simulated Mac's, where opening
// it allows the extension the system held back). The instruction and the button
// size themselves to their texts.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include "ViewController/Dialogs/ContentViewController.h"

class HighLightButton;
class NotScrollTextView;

class SettingGuide2ViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 236;
  static constexpr int kMinButtonWidth = 120;
  static constexpr int kButtonPadding = 24;  // both sides together
  static constexpr int kTextExtra = 8;

  // The button's width for a title `titleWidth` wide.
  static int buttonWidth(double titleWidth);

  explicit SettingGuide2ViewController(QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void goSettingButtonClicked();
  void openPrivacyAndSecurity();

  QLabel* titleLabel() const { return titleLabel_; }
  NotScrollTextView* subTitleTextView() const { return subTitleTextView_; }
  HighLightButton* goSettingButton() const { return goSettingButton_; }
  int subTitleTextViewHeight() const { return subTitleHeight_; }

 private:
  void layoutControls();

  QLabel* titleLabel_;
  NotScrollTextView* subTitleTextView_;
  HighLightButton* goSettingButton_;
  int subTitleHeight_ = 0;
  int buttonWidth_ = kMinButtonWidth;
};
