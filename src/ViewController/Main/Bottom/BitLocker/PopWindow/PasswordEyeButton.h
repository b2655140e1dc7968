// PasswordEyeButton: the on/off toggle at the right end of the credential
// entry that shows (on) or hides (off) the typed text. Its picture follows
// the state and the pointer: a normal, a hover and a pressed image per
// state. A single click - a release whose click count is 1, wherever the
// pointer is then - flips the state and then sends clicked(); the picture
// stays the previous state's normal one until the next pointer event.
//
//   event      state on       state off
//   enter      hoverClick     hoverUnClick
//   leave      defaultClick   defaultUnClick
//   press      pressedClick   pressedUnClick
//   release    defaultClick   defaultUnClick    (the state before the click)
//
// An absent image leaves the shown one as it is.
//
// Threads: main thread only.
#pragma once

#include "Kit/Button.h"

class PasswordEyeButton : public vc::kit::Button {
  Q_OBJECT
 public:
  explicit PasswordEyeButton(QWidget* parent = nullptr);
  PasswordEyeButton(const QImage& defaultClick, const QImage& hoverClick, const QImage& pressedClick,
                    const QImage& defaultUnClick, const QImage& hoverUnClick, const QImage& pressedUnClick,
                    QWidget* parent = nullptr);
  // The application's pictures: the open eye for on, the closed one for off.
  static PasswordEyeButton* withStandardImages(QWidget* parent = nullptr);

  bool isOn() const { return isChecked(); }

  QImage defaultClick, hoverClick, pressedClick;
  QImage defaultUnClick, hoverUnClick, pressedUnClick;

  void awakeFromNib() override;
  QSize sizeHint() const override { return {20, 20}; }

 protected:
  void draw(QPainter& painter) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showIfPresent(const QImage& on, const QImage& off);
};
