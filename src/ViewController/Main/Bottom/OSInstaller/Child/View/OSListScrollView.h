// OSListScrollView: the borderless, clear scroll view of the macOS grid and
// of the wiper's method grid, with trackless scrollers that fade out when
// left alone (TransparentScroller). It scrolls up and down only, drops wheel and
// trackpad events that move more sideways than up or down, and announces
// every change of its scrolled position, whatever made it (wheel, scroller
// or code), on its notification centre as `kDidLiveScroll`, with itself
// under `kObjectKey`.
//
// Threads: main thread only; the notice is posted there.
#pragma once

#include "Kit/ScrollView.h"

namespace vc {
class NotificationCenter;
}

class OSListScrollView : public vc::kit::ScrollView {
  Q_OBJECT
 public:
  static constexpr char kDidLiveScroll[] = "NSScrollViewDidLiveScrollNotification";
  static constexpr char kObjectKey[] = "object";  // an OSListScrollView*

  // `center`: where the notice goes; the default centre when none.
  explicit OSListScrollView(QWidget* parent = nullptr, vc::NotificationCenter* center = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  vc::NotificationCenter* center_;
};
