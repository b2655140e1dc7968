// InvisibleScroller: a scroller that is never seen and takes no room (its
// width is the smallest positive double, not 0), for scroll views that
// scroll by wheel and trackpad alone.
//
// Threads: main thread only.
#pragma once

#include <limits>

#include "Kit/Scroller.h"

class InvisibleScroller : public vc::kit::Scroller {
  Q_OBJECT
 public:
  explicit InvisibleScroller(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  static constexpr double kWidth = std::numeric_limits<double>::min();
  double scrollerWidth() const override { return kWidth; }
  static bool isCompatibleWithOverlayScrollers() { return true; }

 protected:
  void paintEvent(QPaintEvent*) override {}
};
