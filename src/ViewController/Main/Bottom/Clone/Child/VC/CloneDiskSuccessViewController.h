// CloneDiskSuccessViewController: the third step of the clone feature, the
// page that says a clone has finished. "diskCloneSuccessed" fills its icon
// and its two-coloured message and clears the running-task state; when the
// user ticked the shutdown box, the shutdown countdown opens 2 s after the
// page appears. Done resumes the device monitor and returns to the set-up
// step.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"

class HighLightButton;
class MessageTextView;
class QLabel;
namespace vc::kit {
class ImageView;
}

class CloneDiskSuccessViewController : public CloneStepViewController {
  Q_OBJECT
 public:
  static constexpr int kShutDownDelayMs = 2000;
  explicit CloneDiskSuccessViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);

  vc::kit::ImageView* iconImageView() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  MessageTextView* messageTextView() const { return message_; }
  HighLightButton* doneButton() const { return done_; }
  QString iconName() const { return iconName_; }

  void viewWillAppear() override;
  void changeTextDisplay();
  void diskCloneSuccessed(const vc::Notification& notification);
  void doneButtonClicked();
  void taskCompeted();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::ImageView* icon_;
  QLabel* title_;
  MessageTextView* message_;
  HighLightButton* done_;
  QString iconName_;
};
