/*
 * Tests a determinate progress bar and a segment that bounces from end to end. The first keeps the
 * value it was given apart from the value it shows, which differ during an animation and when the
 * value lies outside 0 to 1. The second steps on a timer, and a manual scheduler advances it tick
 * by tick. Painting is checked by reading pixels from a rendered image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Extension/ColorExtension.h"
#include "Kit/ManualScheduler.h"
#include "View/CustomProgressView.h"
#include "View/DiskFormatProgressView.h"
#include "uisupport/Pixels.h"

namespace {

using namespace std::chrono_literals;
using vctest::colorAt;
using vctest::renderWidget;

// How many pixels of the middle row are in the bar's colour.
int barPixels(CustomProgressView& v) {
  QImage image = renderWidget(v);
  int n = 0;
  // Reads the bottom row, which the bar covers at any custom height because it is aligned to the
  // lower edge.
  for (int x = 0; x < image.width(); ++x) n += colorAt(image, QPoint(x, image.height() - 1)) == "#057AFF";
  return n;
}

TEST(CustomProgressView, FillsItsShareOfTheTrackAndNoMore) {
  CustomProgressView v;
  v.resize(200, 10);
  v.setBgColor(colorWithHex("#E1E6E6"));
  v.setProgressColor(colorWithHex("#057AFF"));
  v.setCustomHeight(6);
  struct Case {
    double value;
    int pixels;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Drawing limits the share to 0 to 1: 1.7 fills all 200 pixels, while -0.3 and NaN fill none.
  for (Case c : {Case{0, 0}, Case{0.5, 100}, Case{1, 200}, Case{1.7, 200}, Case{-0.3, 0}, Case{nan, 0}}) {
    v.setProgress(c.value);
    EXPECT_EQ(barPixels(v), c.pixels) << c.value;
    // NaN is not equal to itself, so the comparison below could not hold for it.
    if (!std::isnan(c.value)) {
      EXPECT_EQ(v.progress(), c.value) << "stored as given";
    }
  }
  v.setProgress(0.5);
  QImage image = renderWidget(v);
  EXPECT_EQ(colorAt(image, QPoint(10, 9)), "#057AFF");  // the bar runs along the bottom
  // A bar 6 high in a view 10 high covers rows 4 to 9, so row 3 is still track.
  EXPECT_EQ(colorAt(image, QPoint(10, 4)), "#057AFF");
  EXPECT_EQ(colorAt(image, QPoint(10, 3)), "#E1E6E6");  // 6 high
  EXPECT_EQ(colorAt(image, QPoint(150, 9)), "#E1E6E6");
}

TEST(CustomProgressView, WithoutACustomHeightTheBarIsAsHighAsTheView) {
  CustomProgressView v;
  v.resize(100, 10);
  v.setProgress(0.5);
  QImage image = renderWidget(v);
  EXPECT_EQ(colorAt(image, QPoint(10, 0)), "#FF0000");  // the unstyled colours: red over grey
  EXPECT_EQ(colorAt(image, QPoint(90, 0)), "#7F7F7F");
}

TEST(CustomProgressView, AnimatedChangesMoveTheBarOverItsDuration) {
  vc::kit::ScopedManualScheduler s;
  CustomProgressView v;
  v.setProgress(0.4);
  v.setProgress(0.4, true);  // equal: nothing happens
  EXPECT_EQ(v.shownProgress(), 0.4);
  v.setProgress(0.8, true);
  EXPECT_EQ(v.progress(), 0.8);
  // progress() takes the new target at once, while shownProgress() follows over the duration.
  EXPECT_EQ(v.shownProgress(), 0.4);
  s.advance(16ms);
  EXPECT_GT(v.shownProgress(), 0.4);
  EXPECT_LT(v.shownProgress(), 0.8);
  s.advance(100ms);
  EXPECT_EQ(v.shownProgress(), 0.8);
}

TEST(DiskFormatProgressView, TheSegmentBouncesEndToEndInFortyTicksAndStopsFull) {
  vc::kit::ScopedManualScheduler s;
  DiskFormatProgressView v;
  v.resize(300, 8);
  v.setProgressColor(colorWithHex("#5F91C9"));
  v.startAnimation();
  // Each 25 ms tick moves the segment by 1/40, so 39 ticks give 0.975.
  s.advance(25ms * 39);
  EXPECT_NEAR(v.progress(), 0.975, 1e-9);
  s.advance(25ms);
  // Adding 0.025 forty times in floating point need not give exactly 1, so the check allows a
  // slight overshoot before the direction turns.
  EXPECT_GE(v.progress(), 1.0);  // a hair past the end, then back
  s.advance(25ms);
  EXPECT_NEAR(v.progress(), 0.975, 1e-9);
  // 39 more ticks take 0.975 down to about 0, and the tick after that climbs again.
  s.advance(25ms * 39);
  EXPECT_LE(v.progress(), 1e-9);
  s.advance(25ms);
  EXPECT_NEAR(v.progress(), 0.025, 1e-9);

  QRectF seg = DiskFormatProgressView::segmentRect(QRectF(0, 0, 300, 8), 0.5, 0.33, 8.0);
  // The segment is 300 * 0.33 = 99 wide, which leaves 201 to travel; halfway, it starts at 100.5.
  EXPECT_NEAR(seg.width(), 99, 1e-9);
  EXPECT_NEAR(seg.x(), (300 - 99) * 0.5, 1e-9);

  v.stopAnimation();
  EXPECT_FALSE(v.isAnimating());
  double at = v.progress();
  s.advance(1s);
  EXPECT_EQ(v.progress(), at);
  QImage image = renderWidget(v);
  // Once stopped, the whole width has the progress colour, although the stored progress stays near
  // 0.025.
  for (int x : {2, 150, 297}) EXPECT_EQ(colorAt(image, QPoint(x, 4)), "#5F91C9") << x;
}

TEST(DiskFormatProgressView, WithItsFirstColoursTheSegmentCannotBeSeen) {
  DiskFormatProgressView v;
  v.resize(100, 8);
  v.setProgress(0.5);
  QImage image = renderWidget(v);
  for (int x = 0; x < 100; x += 7) EXPECT_EQ(colorAt(image, QPoint(x, 4)), "#F2F2F2");
}

}  // namespace
