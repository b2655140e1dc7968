// ClearBackgroudScroller: a scroller that clears its track area before the
// platform draws the track.
//
// Threads: main thread only.
#pragma once

#include "Kit/Scroller.h"

class ClearBackgroudScroller : public vc::kit::Scroller {
  Q_OBJECT
 public:
  using vc::kit::Scroller::Scroller;

 protected:
  void drawKnobSlot(QPainter& painter, const QRectF& slot, bool highlight) override;
};
