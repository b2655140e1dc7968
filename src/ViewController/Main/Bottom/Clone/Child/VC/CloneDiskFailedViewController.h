// CloneDiskFailedViewController: the fourth step of the clone feature. On
// "diskCloneFailed" it shows an icon for the kind of clone, "An error
// occurred while cloning" and the engine's reason (with what it names, such
// as the EFI folder or file it found, in its place), clears the running-task
// state and sends the failed task's end report (the reason in English).
// Close resumes the device monitor and returns to the set-up step.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"

class HighLightButton;
class QLabel;
namespace vc::kit {
class ImageView;
}

class CloneDiskFailedViewController : public CloneStepViewController {
  Q_OBJECT
 public:
  explicit CloneDiskFailedViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);

  vc::kit::ImageView* iconImageView() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* messageLabel() const { return message_; }
  HighLightButton* closeButton() const { return close_; }
  QString iconName() const { return iconName_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void diskCloneFailed(const vc::Notification& notification);
  void closeButtonClicked();
  void taskCompeted();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::ImageView* icon_;
  QLabel* title_;
  QLabel* message_;
  HighLightButton* close_;
  QString iconName_;
};
