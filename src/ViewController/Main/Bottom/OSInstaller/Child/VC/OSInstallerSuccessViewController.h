// OSInstallerSuccessViewController: the step after a creation that ended
// well: the macOS written ("Install " and its marketing name, with its
// icon), how to start a Mac from the new installer (a notebook and a
// desktop Mac with their hints, cut with "…" and whole in their tool tips,
// and the start-up volume choice in which the installer appears), Done,
// which resumes the device monitor and returns to the macOS choice, and
// Continue, which has no action. The name's arrival ends the running-task
// state; when the user asked for it, the shut-down countdown opens 2 s after
// the step is shown, also when the step or the whole installer maker has
// gone by then.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerStepViewController.h"

class BorderButton;
class CanTruncatedTextField;
class HighLightButton;

class OSInstallerSuccessViewController : public OSInstallerStepViewController {
  Q_OBJECT
 public:
  static constexpr int kShutDownDelayMs = 2000;
  static constexpr int kHintWidth = 240;
  static constexpr double kContinueRadius = 12;
  static constexpr double kContinueBorderWidth = 0.5;

  explicit OSInstallerSuccessViewController(const OSInstallerScreenEnvironment& env = {}, QWidget* parent = nullptr);

  QLabel* successTitleLabel() const { return successTitleLabel_; }
  QLabel* osNameLabel() const { return osNameLabel_; }
  QLabel* macbookLabel() const { return macbookLabel_; }
  QLabel* iMacLabel() const { return iMacLabel_; }
  CanTruncatedTextField* touchIDLabel() const { return touchIDLabel_; }
  CanTruncatedTextField* powerLabel() const { return powerLabel_; }
  QLabel* machintoshLabel() const { return machintoshLabel_; }
  QLabel* installOSLabel() const { return installOSLabel_; }
  QLabel* optionsLabel() const { return optionsLabel_; }
  HighLightButton* doneButton() const { return doneButton_; }
  BorderButton* continueButton() const { return continueButton_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void osInstallerCloningVCSendOsNameToSuccessVC(const vc::Notification& notification);
  void doneButtonClicked();
  void taskCompeted();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void styleContinueButton();
  void layoutParts();
  void layoutMacPanel(QWidget* panel, QLabel* picture, QLabel* caption, QLabel* hint);

  QLabel* successTitleLabel_;
  QLabel* hintLabel_;
  QLabel* osIconImageView_;
  QLabel* osNameLabel_;
  QWidget* leftContainerView_;
  QWidget* rightContainerView_;
  QWidget* osContainerView_;
  QLabel* macbookImageView_;
  QLabel* macbookLabel_;
  CanTruncatedTextField* touchIDLabel_;
  QLabel* iMacImageView_;
  QLabel* iMacLabel_;
  CanTruncatedTextField* powerLabel_;
  QLabel* machintoshImageView_;
  QLabel* machintoshLabel_;
  QLabel* installOSImageView_;
  QLabel* installOSLabel_;
  QLabel* optionsImageView_;
  QLabel* optionsLabel_;
  HighLightButton* doneButton_;
  BorderButton* continueButton_;
};
