// CheckAccessView: the panel that asks for access to an external disk's
// SMART data - a heading over two step boxes (1: reboot and turn system
// integrity protection off; 2: enable the SMART extension), each with a
// caption, a one-line description and a button, and below them a line that
// says when the extension's set-up failed. The owner writes the texts,
// enables the button of the step that is due, shows and hides the panel and
// acts on the presses, which reach it through the delegate.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include "Kit/View.h"

class HighLightButton;

class CheckSipViewDelegate {
 public:
  virtual ~CheckSipViewDelegate() = default;
  virtual void buttonClicked(HighLightButton* button) = 0;
};

class CheckAccessView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kBoxTop = 110;
  static constexpr int kBoxWidth = 300;
  static constexpr int kBoxHeight = 200;
  static constexpr int kBoxGap = 40;
  static constexpr int kButtonWidth = 160;
  static constexpr int kButtonHeight = 32;
  static constexpr int kFailureGap = 16;
  static constexpr int kFailureHeight = 40;

  explicit CheckAccessView(QWidget* parent = nullptr);

  QLabel* titleLabel() const { return titleLabel_; }
  vc::kit::View* leftBgView() const { return leftBgView_; }
  vc::kit::View* rightBgView() const { return rightBgView_; }
  QLabel* stepLabel1() const { return stepLabel1_; }
  QLabel* disableSipLabel1() const { return disableSipLabel1_; }
  QLabel* stepLabel2() const { return stepLabel2_; }
  QLabel* enableExtensionLabel() const { return enableExtensionLabel_; }
  HighLightButton* followGuideButton() const { return followGuideButton_; }
  HighLightButton* penddingButton() const { return penddingButton_; }
  // Under step 2, hidden until the owner shows it.
  QLabel* setupFailureLabel() const { return setupFailureLabel_; }

  // Held weakly: `delegate` must be a QObject as well.
  template <class T>
  void setDelegate(T* delegate) {
    delegate_ = delegate;
    delegateObject_ = delegate;
  }
  CheckSipViewDelegate* delegate() const { return delegateObject_ ? delegate_ : nullptr; }

  // The action of both buttons; any other sender is ignored.
  void buttonClicked(QObject* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void styleButton(HighLightButton* button, const char* title);
  void applyLook();
  void layoutParts();

  QLabel* titleLabel_;
  vc::kit::View* leftBgView_;
  vc::kit::View* rightBgView_;
  QLabel* stepLabel1_;
  QLabel* disableSipLabel1_;
  QLabel* stepLabel2_;
  QLabel* enableExtensionLabel_;
  HighLightButton* followGuideButton_;
  HighLightButton* penddingButton_;
  QLabel* setupFailureLabel_;
  CheckSipViewDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
};
