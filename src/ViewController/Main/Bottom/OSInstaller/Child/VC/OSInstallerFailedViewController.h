// OSInstallerFailedViewController: the last step after a creation that
// failed or was stopped. On "osInstallerFailed" it shows the text of the
// failure code, under it the task's reason for the user when one came with
// it (up to three lines, cut with "…" and whole in the tool tip), and ends
// the running-task state; Close resumes the device monitor and returns to
// the macOS choice.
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
  QLabel* detailLabel() const { return detailLabel_; }
  static constexpr int kDetailWidth = 560;
  static constexpr int kDetailLines = 3;
  static constexpr int kDetailLineHeight = 16;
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
  QLabel* detailLabel_;
  QString detail_;  // the whole reason; the label shows it fitted
  HighLightButton* closeButton_;

  void showDetail(const QString& detail);
};
