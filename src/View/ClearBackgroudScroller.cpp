#include "View/ClearBackgroudScroller.h"

#include <QPainter>

void ClearBackgroudScroller::drawKnobSlot(QPainter& painter, const QRectF& slot, bool highlight) {
  // In the painter's own compositing mode, as the platform fills.
  painter.fillRect(slot, Qt::transparent);
  vc::kit::Scroller::drawKnobSlot(painter, slot, highlight);
}
