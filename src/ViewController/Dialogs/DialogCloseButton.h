// DialogCloseButton: the close control a button-less dialog draws itself,
// in the place of the title bar's: a small round button at the top left
// with a cross that shows while the pointer is over it. `onClick` runs on a
// click (none: nothing).
//
// Threads: main thread only.
#pragma once

#include <QAbstractButton>

#include <functional>

class DialogCloseButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kSide = 14;

  explicit DialogCloseButton(QWidget* parent = nullptr);
  std::function<void()> onClick;
  QSize sizeHint() const override { return {kSide, kSide}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};
