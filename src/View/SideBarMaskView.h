// SideBarMaskView: covers the main window's sidebar while a task runs, and
// tints it towards the sidebar's own background ("#E9F7F7" at alpha 0.4,
// put back at every drawing). Left-button presses and releases, plain moves
// and the pointer's entering and leaving end at it; drags, other buttons
// and the wheel go on to the view it is laid over. Keys meant for what it
// covers are dropped (InputBlockingView). Made from the nib named after the
// class.
//
// Threads: main thread only.
#pragma once

#include "Kit/Nib.h"
#include "View/InputBlockingView.h"

class SideBarMaskView : public InputBlockingView {
  Q_OBJECT
 public:
  static constexpr double kTintAlpha = 0.4;

  explicit SideBarMaskView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();
  static QColor tint();

 protected:
  void draw(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};
