/*
 * Checks how a horizontal strip turns vertical wheel turns into sideways scrolling and when its
 * scroller fades. The fixture holds a scroll view 300 wide over a document of chosen width, with a
 * manually advanced clock in place of real waiting.
 */
#include <QScrollBar>

#include <gtest/gtest.h>

#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "View/DiskStorageScrollView.h"

namespace {

using namespace std::chrono_literals;
namespace Simulate = vc::kit::Simulate;

struct Strip {
  // Declared before the scroll view, so it is constructed first and outlives it.
  vc::kit::ScopedManualScheduler time;
  DiskStorageScrollView strip;
  QWidget* tiles = new QWidget;
  explicit Strip(int documentWidth) {
    strip.resize(300, 40);
    strip.show();
    tiles->resize(documentWidth, 40);
    strip.setDocumentView(tiles);
  }
  int x() { return strip.boundsOrigin().x(); }
};

TEST(DiskStorageScrollView, APlainWheelMovesTheStripSidewaysFivePointsANotch) {
  Strip s(1000);
  EXPECT_EQ(s.x(), 0);
  Simulate::wheel(s.strip.viewport(), QPoint(0, -120));  // one notch down: towards the end
  EXPECT_EQ(s.x(), 5);
  // A notch is 120 units and moves 5 points: -360 is three notches, so 5 + 15 = 20. Later, 12000
  // is 100 notches or 500 points back, which is cut at 0.
  Simulate::wheel(s.strip.viewport(), QPoint(0, -360));
  EXPECT_EQ(s.x(), 20);
  Simulate::wheel(s.strip.viewport(), QPoint(0, 120));
  EXPECT_EQ(s.x(), 15);
  Simulate::wheel(s.strip.viewport(), QPoint(0, 12000));   // a hard turn stops at the start
  EXPECT_EQ(s.x(), 0);
  EXPECT_EQ(DiskStorageScrollView::wheelOrigin(690, -20, 700), 700);  // and at the end
  EXPECT_TRUE(s.strip.hasHorizontalScroller());

  Simulate::wheel(s.strip.viewport(), QPoint(120, -120));  // sideways and down at once: the strip moves nothing itself
  EXPECT_LE(s.x(), 5);
}

TEST(DiskStorageScrollView, ANarrowDocumentIsWidenedToTheVisibleStripSoNothingScrolls) {
  Strip s(100);
  EXPECT_EQ(s.tiles->width(), s.strip.viewport()->width());
  // The widened document is exactly as wide as the viewport, leaving no distance to scroll.
  Simulate::wheel(s.strip.viewport(), QPoint(0, -120));
  EXPECT_EQ(s.x(), 0);
  DiskStorageScrollView empty;
  empty.scrollToTop();  // no document: nothing
}

TEST(DiskStorageScrollView, TheScrollerStaysWhileTheWheelTurnsAndFadesAfterTheLastTurn) {
  Strip s(1000);
  TransparentScroller* scroller = s.strip.transparentScroller();
  // Ten turns half a second apart span 5 s, far beyond the 1.5 s delay. The scroller stays opaque
  // only because each turn starts the delay again.
  for (int i = 0; i < 10; ++i) {
    Simulate::wheel(s.strip.viewport(), QPoint(0, -120));
    s.time.advance(500ms);
    EXPECT_EQ(scroller->alphaValue(), 1.0) << i;
  }
  s.time.advance(999ms);  // 1.499 s after the tenth turn
  EXPECT_EQ(scroller->alphaValue(), 1.0);
  // Passes the 1.5 s mark, at 1.501 s, so that the fade begins; the next step then outlasts it.
  s.time.advance(2ms);
  s.time.advance(400ms);  // the 0.3 s fade
  EXPECT_EQ(scroller->alphaValue(), 0.0);
}

}  // namespace
