/*
 * Turns the up and down motion of a classic wheel into sideways scrolling and leaves trackpad
 * input and sideways turns to the base class.
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBListScrollView.h"

#include <QWheelEvent>

USBListScrollView::USBListScrollView(QWidget* parent) : vc::kit::ScrollView(parent) {
  setBorderType(BorderType::none);
  setDrawsBackground(false);
  setScrollerStyle(ScrollerStyle::overlay);
  setHasVerticalScroller(false);
  setHasHorizontalScroller(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void USBListScrollView::wheelEvent(QWheelEvent* event) {
  const bool classic = event->pixelDelta().isNull();
  const QPoint turn = event->angleDelta() * 3 / 120;  // lines of a classic wheel
  if (classic && event->angleDelta().x() == 0 && event->angleDelta().y() != 0) {
    const QPoint origin = boundsOrigin();
    // One notch towards the user gives y = -120, so turn.y() is -3 and the origin moves 15 points
    // right.
    setBoundsOrigin(QPoint(origin.x() - kWheelStep * turn.y(), origin.y()));
    event->accept();
    return;
  }
  vc::kit::ScrollView::wheelEvent(event);
}
