// The two end steps of the conversion (see Fat2ExFatStepViewController): a
// picture, a title, a sentence and one button that resumes the device
// monitor and goes back to the entrance page. Each fills its sentence from
// the notification the conversion step posts half a second after it asked
// for the step.
#pragma once

#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatStepViewController.h"

class HighLightButton;
class MessageTextView;

class Fat2ExFatEndStepViewController : public Fat2ExFatStepViewController {
  Q_OBJECT
 public:
  QLabel* titleLabel() const { return titleLabel_; }
  HighLightButton* button() const { return button_; }
  void buttonClicked();

 protected:
  Fat2ExFatEndStepViewController(Fat2ExFatStepType step, const char* picture, QWidget* parent);
  void setTitles(const char* title, const char* button);

 private:
  Fat2ExFatStepType step_;
  QLabel* titleLabel_ = nullptr;
  HighLightButton* button_ = nullptr;
};

class Fat2ExFatConvertSuccessViewController : public Fat2ExFatEndStepViewController {
  Q_OBJECT
 public:
  static constexpr vc::kit::Ms kShutDownDelay{2000};
  explicit Fat2ExFatConvertSuccessViewController(QWidget* parent = nullptr);
  MessageTextView* messageTextView() const { return messageTextView_; }
  HighLightButton* doneButton() const { return button(); }
  void fat2ExFatSuccessed(const vc::Notification& notification);

 protected:
  void viewWillAppear() override;
  void changeTextDisplay() override;

 private:
  MessageTextView* messageTextView_;
};

// The failure step shows the code's sentence and, below it, what the
// converter found when it refused the volume (its own words, plain text,
// hidden when there are none).
class Fat2ExFatConvertFailedViewController : public Fat2ExFatEndStepViewController {
  Q_OBJECT
 public:
  static constexpr int kDetailLines = 5;
  explicit Fat2ExFatConvertFailedViewController(QWidget* parent = nullptr);
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* detailLabel() const { return detailLabel_; }
  HighLightButton* closeButton() const { return button(); }
  void fat2ExFatFailed(const vc::Notification& notification);

 protected:
  void viewWillAppear() override;
  void changeTextDisplay() override;

 private:
  void showDetail(const QString& detail);

  QLabel* messageLabel_;
  QLabel* detailLabel_;
};
