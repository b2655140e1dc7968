#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSListScrollView.h"

#include <QWheelEvent>

#include <cstdlib>

OSListScrollView::OSListScrollView(QWidget* parent) : vc::kit::ScrollView(parent) {
  setBorderType(BorderType::none);
  setDrawsBackground(false);
  setScrollerStyle(ScrollerStyle::overlay);
  setHasHorizontalScroller(false);
  setHasVerticalScroller(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void OSListScrollView::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
  if (std::abs(delta.x()) > std::abs(delta.y())) {
    event->accept();
    return;
  }
  vc::kit::ScrollView::wheelEvent(event);
}
