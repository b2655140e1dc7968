// OSInstallerFailedViewController: the last step after a creation that
// failed or was stopped. On "osInstallerFailed" it shows the text of the
// failure code and ends the running-task state; Close resumes the device
// monitor and returns to the macOS choice.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerStepViewController.h"

class HighLightButton;

class OSInstallerFailedViewController : public OSInstallerStepViewController {
  Q_OBJECT
 public:
  explicit OSInstallerFailedViewController(const OSInstallerScreenEnvironment& env = {}, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return failTitleLabel_; }
  QLabel* messageLabel() const { return messageLabel_; }
  HighLightButton* closeButton() const { return closeButton_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void osInstallerFailed(const vc::Notification& notification);
  void closeButtonClicked();
  void taskCompeted();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* iconView_;
  QLabel* failTitleLabel_;
  QLabel* messageLabel_;
  HighLightButton* closeButton_;
};
