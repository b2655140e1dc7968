/*
 * Filters wheel input by direction and turns each scroll of the content into a notice. The centre
 * is held as a plain pointer that is not deleted here, so it must outlive the view.
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSListScrollView.h"

#include <QWheelEvent>

#include <cstdlib>

#include "Platform/NotificationCenter.h"
#include "View/TransparentScroller.h"

OSListScrollView::OSListScrollView(QWidget* parent, vc::NotificationCenter* center)
    : vc::kit::ScrollView(parent), center_(center ? center : &vc::NotificationCenter::defaultCenter()) {
  setBorderType(BorderType::none);
  setDrawsBackground(false);
  setScrollerStyle(ScrollerStyle::overlay);
  setHorizontalScroller(new TransparentScroller(Qt::Horizontal));
  setVerticalScroller(new TransparentScroller(Qt::Vertical));
  setHasHorizontalScroller(false);
  setHasVerticalScroller(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void OSListScrollView::wheelEvent(QWheelEvent* event) {
  // Devices without pixel deltas report only angles; the units don't matter, as x is only compared
  // with y.
  const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
  // A tie such as (10, 10) still scrolls; accepting the event keeps it from passing to the parent.
  if (std::abs(delta.x()) > std::abs(delta.y())) {
    event->accept();
    return;
  }
  vc::kit::ScrollView::wheelEvent(event);
}

void OSListScrollView::scrollContentsBy(int dx, int dy) {
  vc::kit::ScrollView::scrollContentsBy(dx, dy);
  center_->post(kDidLiveScroll, {{kObjectKey, this}});
}
