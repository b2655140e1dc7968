// The four screens of the BitLocker turn-off (see BitLockerStepViewController).
#pragma once

#include <QCheckBox>

#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerStepViewController.h"

// The header holds nothing but pointers to these classes, so forward declarations are enough. Code
// that calls through the accessors has to include the widgets' own headers.
class BorderButton;
class CustomProgressView;
class HighLightButton;
class NotScrollTextView;
namespace vc::kit {
class AnimationView;
}

class BitLockerConfirmViewController : public BitLockerStepViewController {
  Q_OBJECT
 public:
  explicit BitLockerConfirmViewController(QWidget* parent = nullptr);
  QLabel* labelTitle() const { return labelTitle_; }
  QLabel* textFiledTitle() const { return textFiledTitle_; }
  NotScrollTextView* warningTipsTextView() const { return warning_; }
  HighLightButton* confirmButton() const { return confirmButton_; }
  BorderButton* cancelButton() const { return cancelButton_; }
  void confirmButtonClicked();
  void cancelButtonClicked();

 private:
  // These start as null, and the accessors return them unchecked, so an accessor is of use only
  // once its widget has been built.
  QLabel* labelTitle_ = nullptr;
  QLabel* textFiledTitle_ = nullptr;
  NotScrollTextView* warning_ = nullptr;
  HighLightButton* confirmButton_ = nullptr;
  BorderButton* cancelButton_ = nullptr;
};

class BitLockerTurnOffViewController : public BitLockerStepViewController {
  Q_OBJECT
 public:
  explicit BitLockerTurnOffViewController(QWidget* parent = nullptr);
  ~BitLockerTurnOffViewController() override;
  QLabel* bodyLabel() const { return bodyLabel_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* precentLabel() const { return precentLabel_; }
  CustomProgressView* progressView() const { return progressView_; }
  QCheckBox* shutDownButton() const { return shutDownButton_; }
  HighLightButton* abortButton() const { return abortButton_; }
  // Reports started_ alone. ended_ is a separate flag without an accessor, so a true result does
  // not tell whether the run is still going.
  bool hasStarted() const { return started_; }

  void shutDownButtonClicked();
  // One report of the task, on the main thread: 0 to 100, or the negated
  // code, with what the system said of a write the disk did not take.
  void progress(int64_t value, const QString& detail = {});

 protected:
  void viewWillAppear() override;

 private:
  void startTurnOff();
  // Has the parameters of progress(), where 100 is a percentage but -5 stands for code 5, so the
  // sign has to be tested before the value is read as either.
  void finish(int64_t value, const QString& detail);

  QLabel* bodyLabel_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QLabel* precentLabel_ = nullptr;
  CustomProgressView* progressView_ = nullptr;
  QCheckBox* shutDownButton_ = nullptr;
  HighLightButton* abortButton_ = nullptr;
  vc::kit::AnimationView* animation_ = nullptr;
  bool started_ = false;
  bool ended_ = false;
  // Declared last, so it is built after the fields above and destroyed before them. Keep it last
  // when adding fields.
  EntranceMainHop hop_{this};
};

// The end steps: a picture, a title, a sentence and "Done", which resumes
// the device monitor and goes back to the entrance page.
class BitLockerEndStepViewController : public BitLockerStepViewController {
  Q_OBJECT
 public:
  QLabel* titleTextField() const { return titleTextField_; }
  HighLightButton* doneButton() const { return doneButton_; }
  void doneButtonClicked();

 protected:
  // Protected, so an end step is made through a subclass. The sentence is not a parameter: the
  // subclass has to put it into text() itself.
  BitLockerEndStepViewController(BitLockerStepType step, const char* picture, const char* title,
                                 const QFont& textFont, QWidget* parent);
  // The subclasses republish this one label under their own names, label() on the success page and
  // messageLabel() on the failure page.
  QLabel* text() const { return text_; }

 private:
  // Has no default value, unlike the pointers below, so the constructor must set it.
  BitLockerStepType step_;
  QLabel* titleTextField_ = nullptr;
  QLabel* text_ = nullptr;
  HighLightButton* doneButton_ = nullptr;
};

class BitLockerSuccessViewController : public BitLockerEndStepViewController {
  Q_OBJECT
 public:
  // 2000 ms, that is two seconds.
  static constexpr vc::kit::Ms kShutDownDelay{2000};
  explicit BitLockerSuccessViewController(QWidget* parent = nullptr);
  QLabel* label() const { return text(); }

 protected:
  void viewWillAppear() override;
};

// Adds no fields to the base: its message is shown in the base's text label.
class BitLockerFailedViewController : public BitLockerEndStepViewController {
  Q_OBJECT
 public:
  explicit BitLockerFailedViewController(QWidget* parent = nullptr);
  QLabel* messageLabel() const { return text(); }

 protected:
  void viewWillAppear() override;
};
