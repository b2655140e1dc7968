// The space analyzer's indeterminate bar: where its segment lies, and the
// sweep, bounce and stop of its animation on a manual scheduler.
#include <gtest/gtest.h>

#include <memory>

#include "Kit/ManualScheduler.h"
#include "ViewController/SpaceAnalyze/Loading/SpaceAnalyzeProgressView.h"
#include "uisupport/Pixels.h"

namespace {

using vc::kit::Ms;
using Archive = SpaceAnalyzeProgressView::Archive;

TEST(SpaceAnalyzeProgressView, TheSegmentLiesAtItsProgressAlongTheBottomEdge) {
  const QRectF bounds(0, 0, 300, 10);
  struct Case {
    double progress, scale, height;
    QRectF segment;
  };
  for (const Case& c : std::vector<Case>{{0, 0.33, 10, {0, 0, 99, 10}},
                                         {1, 0.33, 10, {201, 0, 99, 10}},
                                         {0.5, 0.33, 10, {100.5, 0, 99, 10}},
                                         {0.7, 1, 10, {0, 0, 300, 10}},
                                         {0, 0.33, 4, {0, 6, 99, 4}},
                                         {0, 0.33, 14, {0, -4, 99, 14}}}) {
    SCOPED_TRACE(testing::Message() << c.progress << " " << c.scale << " " << c.height);
    const QRectF r = SpaceAnalyzeProgressView::segmentRect(bounds, c.progress, c.scale, c.height);
    EXPECT_NEAR(r.x(), c.segment.x(), 1e-9);
    EXPECT_NEAR(r.y(), c.segment.y(), 1e-9);
    EXPECT_NEAR(r.width(), c.segment.width(), 1e-9);
    EXPECT_NEAR(r.height(), c.segment.height(), 1e-9);
  }
}

TEST(SpaceAnalyzeProgressView, TheArchiveGivesTheSegmentItsHeightAndUncolouredItIsOnePlainTrack) {
  SpaceAnalyzeProgressView stored(Archive{QRect(0, 0, 200, 12), 4.0});
  EXPECT_EQ(stored.customHeight(), 4.0);
  SpaceAnalyzeProgressView framed(Archive{QRect(0, 0, 200, 12), std::nullopt});
  EXPECT_EQ(framed.customHeight(), 12.0);
  const QImage plain = vctest::renderWidget(framed);
  EXPECT_EQ(vctest::colorAt(plain, QPoint(20, 6)), "#F2F2F2");
  EXPECT_EQ(vctest::colorAt(plain, QPoint(180, 6)), "#F2F2F2");
  framed.setProgressColor(QColor("#057AFF"));
  const QImage coloured = vctest::renderWidget(framed);
  EXPECT_EQ(vctest::colorAt(coloured, QPoint(20, 6)), "#057AFF");  // the left third
  EXPECT_EQ(vctest::colorAt(coloured, QPoint(180, 6)), "#F2F2F2");
}

TEST(SpaceAnalyzeProgressView, SweepsOnceThenBouncesFullAndStopsFull) {
  vc::kit::ManualScheduler clock;
  SpaceAnalyzeProgressView bar(Archive{QRect(0, 0, 300, 6), std::nullopt});
  bar.startAnimation(clock);
  clock.advance(Ms(25 * 19));
  EXPECT_NEAR(bar.progress(), 0.95, 1e-9);
  EXPECT_NEAR(bar.canMoveScale(), 0.33, 1e-9);
  clock.advance(Ms(25));  // the 20th tick turns the bar full
  EXPECT_EQ(bar.canMoveScale(), 1.0);
  EXPECT_EQ(bar.progress(), 0.0);
  clock.advance(Ms(25 * 40));  // one leg of the bounce: up to 1
  EXPECT_GE(bar.progress(), 1.0);
  clock.advance(Ms(25 * 20));
  EXPECT_NEAR(bar.progress(), 0.5, 1e-9);  // on its way back
  bar.stopAnimation();
  EXPECT_FALSE(bar.isAnimating());
  EXPECT_EQ(bar.progress(), 1.0);
  EXPECT_EQ(bar.canMoveScale(), 1.0);
  clock.advance(Ms(1000));
  EXPECT_EQ(bar.progress(), 1.0);

  // Stopping without a timer still fills the bar; a bar dropped while its
  // timer runs leaves nothing behind to tick.
  SpaceAnalyzeProgressView idle(Archive{QRect(0, 0, 300, 6), std::nullopt});
  idle.stopAnimation();
  EXPECT_EQ(idle.canMoveScale(), 1.0);
  auto dropped = std::make_unique<SpaceAnalyzeProgressView>(Archive{QRect(0, 0, 300, 6), std::nullopt});
  dropped->startAnimation(clock);
  dropped.reset();
  clock.advance(Ms(1000));
}

}  // namespace
