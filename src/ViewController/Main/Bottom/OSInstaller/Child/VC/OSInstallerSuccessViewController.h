// OSInstallerSuccessViewController: the step after a creation that ended
// well: the macOS written ("Install " and its marketing name, with its
// icon), how to start a Mac from the new installer, and Done, which resumes
// the device monitor and returns to the macOS choice. The name's arrival
// ends the running-task state; when the user asked for it, the shut-down
// countdown opens 2 s after the step is shown.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerStepViewController.h"

class HighLightButton;

class OSInstallerSuccessViewController : public OSInstallerStepViewController {
  Q_OBJECT
 public:
  static constexpr int kShutDownDelayMs = 2000;

  explicit OSInstallerSuccessViewController(const OSInstallerScreenEnvironment& env = {}, QWidget* parent = nullptr);

  QLabel* successTitleLabel() const { return successTitleLabel_; }
  QLabel* osNameLabel() const { return osNameLabel_; }
  HighLightButton* doneButton() const { return doneButton_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void osInstallerCloningVCSendOsNameToSuccessVC(const vc::Notification& notification);
  void doneButtonClicked();
  void taskCompeted();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* successTitleLabel_;
  QLabel* hintLabel_;
  QWidget* osContainerView_;
  QLabel* osIconImageView_;
  QLabel* osNameLabel_;
  QWidget* leftContainerView_;
  QWidget* rightContainerView_;
  QLabel* macbookLabel_;
  QLabel* touchIDLabel_;
  QLabel* iMacLabel_;
  QLabel* powerLabel_;
  HighLightButton* doneButton_;
};
