// UnlockBitLockerTipsView: the strip that hangs below the unlock button of
// a BitLocker row - "This volume is encrypted with BitLocker" and a "Turn It
// Off" button, which tells the delegate. It draws a dark rounded panel for
// its white text. Made from its nib; the owner shows and hides it.
//
// UnlockBitLockerFailedTipsView: the light-blue pill the main window shows
// for a few seconds after a BitLocker mount failed; showIn() places it in a
// view, fades it out after kVisible over kFade and removes it.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include "Kit/Nib.h"
#include "Kit/Scheduler.h"
#include "Kit/View.h"

#include "View/HighLightButton.h"

class UnlockBitLockerTipsViewDelegate {
 public:
  virtual ~UnlockBitLockerTipsViewDelegate() = default;
  virtual void turnItOffButtonClick() = 0;
};

class UnlockBitLockerTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 248;
  static constexpr int kHeight = 119;
  static constexpr int kPadding = 16;
  static constexpr int kButtonHeight = 32;
  static constexpr double kFontSize = 13;
  static constexpr const char* kPanelHex = "#2C2C2E";

  explicit UnlockBitLockerTipsView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();
  void setOutlets(QLabel* content, HighLightButton* turnItOff);

  QLabel* contentLabel() const { return contentLabel_; }
  HighLightButton* turnItOffButton() const { return turnItOffButton_; }
  // Weak: the delegate is a QObject that may go first.
  void setDelegate(QObject* delegate) { delegate_ = delegate; }
  QObject* delegate() const { return delegate_; }

  void turnItOffButtonClicked();
  void changeTextDisplay();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void styleLabel();

  QPointer<QLabel> contentLabel_;
  QPointer<HighLightButton> turnItOffButton_;
  QPointer<QObject> delegate_;
};

class UnlockBitLockerFailedTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 32;
  static constexpr int kTextPadding = 32;   // added to the text's width
  static constexpr int kBottomGap = 100;    // above the bottom of the view it is shown in
  static constexpr int kCentreShift = 140;  // right of that view's centre
  static constexpr double kFontSize = 13;
  static constexpr vc::kit::Ms kVisible{5000};
  static constexpr vc::kit::Ms kFade{5000};

  explicit UnlockBitLockerFailedTipsView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();
  void setOutlet(QLabel* content);
  QLabel* contentLabel() const { return contentLabel_; }
  void awakeFromNib() override;

  // Shows "Please turn off BitLocker protection for this volume first." in
  // `mainView` and removes it once faded; returns the strip.
  static UnlockBitLockerFailedTipsView* showIn(QWidget* mainView,
                                               vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared());

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QLabel> contentLabel_;
};
