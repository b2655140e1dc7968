/*
 * Tests the scroll views and their scrollers: one that fades out after a delay, one too thin to
 * see, a view that can be panned with the mouse and a sidebar variant. The fading tests run on a
 * manual scheduler, so each delay and frame is stepped exactly. The others build a view over
 * content of fixed size, send wheel or mouse events and compare the bounds origin with the
 * scroller's value.
 */
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "Kit/ManualScheduler.h"
#include "Kit/Nib.h"
#include "Kit/Simulate.h"
#include "View/CanGestureScrollView.h"
#include "View/InvisibleScroller.h"
#include "View/NoScrollerScrollView.h"
#include "View/SideBarScrollView.h"
#include "View/TransparentScroller.h"

namespace {

using namespace std::chrono_literals;
using vc::kit::ScrollView;
namespace Simulate = vc::kit::Simulate;

// A scroll view over a content of `content` in a frame of `frame`.
template <class View = ScrollView>
std::unique_ptr<View> scrolling(QSize content, QSize frame = {200, 100}) {
  auto view = std::make_unique<View>();
  auto* doc = new QWidget;
  // The fixed size sets how far the view can scroll, which the expected origins below depend on.
  doc->setFixedSize(content);
  view->setWidget(doc);
  view->resize(frame);
  view->show();
  // GoogleTest's ASSERT macros return without a value, so a function that returns something has to
  // use EXPECT here.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  return view;
}

class Fading : public ::testing::Test {
 protected:
  // Declared before the scroller, so the manual clock is in place when the scroller is built and
  // is still there when it is destroyed.
  vc::kit::ScopedManualScheduler time;
  TransparentScroller scroller;
  void SetUp() override {
    // The range has to be set first, so that the values used in the tests lie within it.
    scroller.setRange(0, 100);
    scroller.resize(12, 100);
  }
};

TEST_F(Fading, StaysShownWhileTheValueKeepsChangingAndFades1Point5SecondsAfterTheLast) {
  EXPECT_EQ(scroller.alphaValue(), 1.0);
  // Each change comes 1000 ms after the last, within the 1500 ms delay, and so restarts it before
  // the fade can begin.
  for (int v : {10, 20, 30}) {
    scroller.setValue(v);
    time.advance(1000ms);
    EXPECT_EQ(scroller.alphaValue(), 1.0);
  }
  // 1000 ms have already passed since the last change, so this reaches 1499 ms, just before the
  // fade.
  time.advance(499ms);
  EXPECT_EQ(scroller.alphaValue(), 1.0);
  // The first millisecond completes the 1500 ms delay, and 150 ms more is halfway through the 300
  // ms fade.
  time.advance(1ms + 150ms);
  EXPECT_GT(scroller.alphaValue(), 0.0);
  EXPECT_LT(scroller.alphaValue(), 1.0);
  time.advance(170ms);  // the last frame of the 0.3 s fade
  EXPECT_EQ(scroller.alphaValue(), 0.0);

  // Setting the same float value again still shows it and starts a new delay.
  scroller.setFloatValue(0.3);
  time.advance(260ms);
  EXPECT_EQ(scroller.alphaValue(), 1.0);
  // A single entry means that the new delay replaced any earlier one and was not added to it.
  EXPECT_EQ(time.pendingPerforms(&scroller, TransparentScroller::kFadeOutSelector), 1);
}

TEST_F(Fading, HoverCancelsThePendingFadeButAValueSetWhileHoveredFadesAnyway) {
  scroller.setValue(10);
  Simulate::enter(&scroller);
  EXPECT_EQ(time.pendingPerforms(&scroller, TransparentScroller::kFadeOutSelector), 0);
  // Far longer than the delay and the fade together, so a fade that was still pending would have
  // finished.
  time.advance(5000ms);
  EXPECT_EQ(scroller.alphaValue(), 1.0);

  scroller.setValue(20);
  // The pointer has not left, yet setting a value schedules a fade of its own; 320 ms covers the
  // 300 ms fade and its last frame.
  time.advance(1500ms + 320ms);
  EXPECT_EQ(scroller.alphaValue(), 0.0);

  Simulate::move(&scroller, QPoint(6, 50));
  EXPECT_EQ(scroller.alphaValue(), 1.0);
}

TEST_F(Fading, LeavingFadesAtOnceAndAFadePendingFromBeforeStillRuns) {
  scroller.setValue(10);           // fade-out pending at 1.5 s
  Simulate::leave(&scroller);      // fades now
  // The delay from setValue() has over a second left, so only the fade started by leaving can
  // explain the result.
  time.advance(320ms);
  EXPECT_EQ(scroller.alphaValue(), 0.0);
  scroller.showScroller(true);
  EXPECT_EQ(scroller.alphaValue(), 1.0);
  // 320 + 1200 = 1520 ms have passed since setValue(), so its fade starts now: showing the
  // scroller again did not cancel it.
  time.advance(1200ms);            // the old one comes due
  time.advance(320ms);
  EXPECT_EQ(scroller.alphaValue(), 0.0);
  scroller.showScroller(true);
  EXPECT_EQ(scroller.alphaValue(), 1.0);
}

TEST(TransparentScrollerInAScrollView, LiesOverTheContentAndShowsWhenTheContentScrolls) {
  vc::kit::ScopedManualScheduler time;
  auto view = scrolling(QSize(180, 400));
  auto* scroller = new TransparentScroller;
  view->setVerticalScroller(scroller);
  EXPECT_EQ(view->viewport()->width(), 200 - 2 * view->frameWidth());  // takes no room
  EXPECT_TRUE(scroller->isVisible());
  EXPECT_EQ(scroller->width(), 12);
  time.advance(5000ms);
  // Hidden first, so that the wheel event below has to be what makes it visible.
  scroller->showScroller(false);

  Simulate::wheel(view->viewport(), QPoint(0, -120));
  EXPECT_GT(view->boundsOrigin().y(), 0);
  EXPECT_EQ(scroller->value(), view->boundsOrigin().y());
  time.advance(300ms);
  EXPECT_EQ(scroller->alphaValue(), 1.0);

  // Dragging the knob scrolls the content.
  QPoint knob = scroller->knobRect().center().toPoint();
  Simulate::press(scroller, knob);
  Simulate::drag(scroller, knob + QPoint(0, 30));
  Simulate::release(scroller, knob + QPoint(0, 30));
  // The knob and the content have to agree after a drag, just as they do after a wheel turn.
  EXPECT_EQ(view->boundsOrigin().y(), scroller->value());
  EXPECT_GT(scroller->value(), 0);

  // Nothing to scroll: no scroller.
  view->widget()->setFixedSize(180, 50);
  // The content is now lower than the view; running the event loop lets the view react to the new
  // size.
  QApplication::processEvents();
  EXPECT_FALSE(scroller->isVisible());
}

TEST(ScrollView, ALegacyScrollerMakesRoomBesideTheContent) {
  auto view = scrolling(QSize(180, 400));
  view->setScrollerStyle(ScrollView::ScrollerStyle::legacy);
  int frame = 2 * view->frameWidth();
  // A legacy scroller takes 15 of the width away from the viewport, and removing it gives them
  // back.
  EXPECT_EQ(view->viewport()->width(), 200 - frame - 15);
  view->setHasVerticalScroller(false);
  EXPECT_EQ(view->viewport()->width(), 200 - frame);
}

TEST(NoScrollerScrollView, ScrollsByWheelWithNoScrollerEverSeen) {
  auto view = scrolling<NoScrollerScrollView>(QSize(400, 400));
  // The smallest normal positive double is greater than 0 but becomes 0 in whole pixels, so the
  // scroller exists and takes no room.
  EXPECT_EQ(InvisibleScroller::kWidth, std::numeric_limits<double>::min());
  EXPECT_GT(InvisibleScroller::kWidth, 0.0);
  EXPECT_EQ(view->verticalScroller()->width(), 0);
  EXPECT_EQ(view->horizontalScroller()->height(), 0);
  EXPECT_EQ(view->borderType(), ScrollView::BorderType::none);
  EXPECT_FALSE(view->viewport()->autoFillBackground());
  Simulate::wheel(view->viewport(), QPoint(0, -120));
  EXPECT_GT(view->boundsOrigin().y(), 0);
}

// The origin moves against the drag: 50 - (-20) = 70 and 50 - 10 = 40. It is then held between 0
// and document minus clip, here 400 - 200 and 300 - 100, so 550 becomes 200.
TEST(CanGestureScrollView, APanMovesTheContentAndStopsExactlyAtItsEdges) {
  // origin, translation, document, clip -> origin
  EXPECT_EQ(CanGestureScrollView::pannedOrigin({50, 50}, {-20, 10}, {400, 300}, {200, 100}), QPoint(70, 40));
  EXPECT_EQ(CanGestureScrollView::pannedOrigin({50, 50}, {-500, -500}, {400, 300}, {200, 100}), QPoint(200, 200));
  EXPECT_EQ(CanGestureScrollView::pannedOrigin({50, 50}, {500, 500}, {400, 300}, {200, 100}), QPoint(0, 0));
  // A document narrower than the clip view stays at 0 on that axis.
  EXPECT_EQ(CanGestureScrollView::pannedOrigin({0, 10}, {-30, -5}, {150, 300}, {200, 100}), QPoint(0, 15));

  auto made = scrolling<CanGestureScrollView>(QSize(400, 300));
  EXPECT_FALSE(made->hasPanRecognizer());
  // The pan recognizer is added on waking from the nib, so a view built in code has to be woken by
  // hand.
  vc::kit::awakeFromNib({made.get()});
  ASSERT_TRUE(made->hasPanRecognizer());
  Simulate::press(made->viewport(), QPoint(100, 60));
  // From (100, 60) to (70, 40) is a move of (-30, -20), which brings the origin to (30, 20).
  Simulate::drag(made->viewport(), QPoint(70, 40));
  EXPECT_EQ(made->boundsOrigin(), QPoint(30, 20));
  Simulate::drag(made->viewport(), QPoint(-400, -400));
  Simulate::release(made->viewport(), QPoint(-400, -400));
  // The viewport is measured because the frame may take part of the 200 by 100.
  QSize clip = made->viewport()->size();
  EXPECT_EQ(made->boundsOrigin(), QPoint(400 - clip.width(), 300 - clip.height()));
}

TEST(SideBarScrollView, KeepsATenPointVerticalScrollerAndNoHorizontalOne) {
  auto view = scrolling<SideBarScrollView>(QSize(400, 400));
  EXPECT_TRUE(view->hasVerticalScroller());
  EXPECT_FALSE(view->hasHorizontalScroller());
  EXPECT_EQ(view->verticalScroller()->width(), 10);
  EXPECT_FALSE(view->horizontalScroller()->isVisible());
  // Both setters are called against the fixed arrangement, and the checks below show that neither
  // changes it.
  view->setHasHorizontalScroller(true);
  view->setHasVerticalScroller(false);
  EXPECT_FALSE(view->hasHorizontalScroller());
  EXPECT_FALSE(view->horizontalScroller()->isVisible());
  EXPECT_TRUE(view->verticalScroller()->isVisible());
}

}  // namespace
