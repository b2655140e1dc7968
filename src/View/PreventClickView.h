// PreventClickView: laid over the content of a screen to stop clicks there
// for a while, without disabling the controls underneath. Left-button
// presses, releases and drags end at it, as do the pointer's entering and
// leaving; other buttons, the wheel and plain moves go on to the view it is
// laid over. Keys meant for what it covers are dropped (InputBlockingView).
// It draws nothing of its own. Made from the nib named after the class.
//
// Threads: main thread only.
#pragma once

#include "Kit/Nib.h"
#include "View/InputBlockingView.h"

class PreventClickView : public InputBlockingView {
  Q_OBJECT
 public:
  using InputBlockingView::InputBlockingView;
  static vc::kit::NibObjects makeNib();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};
