// DiskStorageScrollView: the strip that holds a disk page's storage tiles.
// Borderless and transparent, it scrolls sideways only: a plain mouse
// wheel's vertical turn moves it 5 points per notch towards the start (up)
// or the end (down), kept within the strip's extent. A thin overlay
// scroller shows while the wheel turns and fades out 1.5 s after the last
// turn. The document is never smaller than the visible area.
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include "Kit/ScrollView.h"
#include "View/TransparentScroller.h"

class DiskStorageScrollView : public vc::kit::ScrollView {
  Q_OBJECT
 public:
  static constexpr double kPointsPerNotch = 5;
  static constexpr vc::kit::Ms kFadeOutDelay{1500};

  explicit DiskStorageScrollView(QWidget* parent = nullptr);

  TransparentScroller* transparentScroller() const { return scroller_; }
  // Makes `view` the document, widened and heightened to the visible area
  // when smaller, and shows its start.
  void setDocumentView(QWidget* view);
  QWidget* documentView() const { return widget(); }
  void scrollToTop();

  // Where a plain wheel turn of `notches` (positive: up, towards the start)
  // leaves the strip's x origin, within [0, maxX].
  static int wheelOrigin(int x, double notches, int maxX);

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void setupScrollView();

  QPointer<TransparentScroller> scroller_;
};
