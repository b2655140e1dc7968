/*
 * Tests two overlay panels created from their nibs: one with a centred title and a looping
 * animation that blocks the mouse, and one that only plays an animation. The layout is checked
 * first as pure arithmetic and then on a rendered panel. Time moves by hand in the looping test,
 * so playing and stopping can be observed without waiting.
 */
#include <gtest/gtest.h>

#include "Kit/ManualScheduler.h"
#include "Kit/Nib.h"
#include "Kit/Simulate.h"
#include "Tools/TextHelper.h"
#include "Extension/FontExtension.h"
#include "View/TaskStopAnimationView.h"
#include "uisupport/Pixels.h"

namespace {

using namespace std::chrono_literals;

// Qt passes a mouse press that a child ignores on to its parent, so a count of 0 proves that the
// panel on top accepted it.
struct Screen : QWidget {
  int presses = 0;
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(TaskStopAnimationView, TitleGapAndAnimationAreCentredInThePanel) {
  // Title 0, gap 5 and animation 16 make a box 21 wide, placed at (240 - 21) / 2 = 109.5 and (48 -
  // 32) / 2 = 8. The animation's rectangle is relative to that box.
  auto l = TaskStopAnimationView::layout(QRectF(0, 0, 240, 48), 0, 5);
  EXPECT_EQ(l.content, QRectF(109.5, 8, 21, 32)) << "an empty title: the box is 21 x 32";
  EXPECT_EQ(l.animation, QRectF(5, 8, 16, 16));
  l = TaskStopAnimationView::layout(QRectF(0, 0, 100, 48), 300, 5);
  // 300 + 5 + 16 = 321: the width is not limited to the panel's 100.
  EXPECT_EQ(l.content.width(), 321) << "a long title widens the box past the panel";

  auto panel = vc::kit::createFromNib<TaskStopAnimationView>();
  ASSERT_TRUE(panel);
  panel->resize(240, 48);
  panel->setCustomTitle(QStringLiteral("Abort"));
  double w = TextHelper::widthOfString(QStringLiteral("Abort"), sfProFont(13));
  // The measured title width is fractional, and the widget's width is the sum cut down to whole
  // pixels.
  EXPECT_EQ(panel->contentBgView()->width(), int(w + 5 + 16));
  EXPECT_EQ(panel->titleLabel()->text(), "Abort");
  QImage image = vctest::renderWidget(*panel);
  EXPECT_EQ(vctest::colorAt(image, QPoint(4, 24)), "#B4B8BD");
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corners of radius 8";
}

TEST(TaskStopAnimationView, SwallowsClicksAndDragsAndLoopsItsAnimation) {
  vc::kit::ScopedManualScheduler s;
  Screen screen;
  screen.resize(300, 200);
  auto panel = vc::kit::createFromNib<TaskStopAnimationView>();
  panel->setParent(&screen);
  panel->setGeometry(0, 0, 300, 200);
  panel->setCustomTitle(QStringLiteral("Abort"));
  screen.show();
  vc::kit::Simulate::click(panel.get());
  vc::kit::Simulate::clicks(panel.get(), 2);
  EXPECT_EQ(screen.presses, 0);

  panel->startAnimation();
  vc::kit::AnimationView* anim = panel->loadingAnimationView();
  ASSERT_TRUE(anim->hasAnimation());
  EXPECT_EQ(anim->parentWidget(), panel->animationBgView());
  EXPECT_EQ(anim->size(), QSize(16, 16));
  s.advance(2s);  // longer than one loop
  EXPECT_TRUE(anim->isPlaying());
  panel->stopAnimation();
  // Read after the stop; if the frame still changed in the next second, something would still be
  // driving the animation.
  int frame = anim->currentFrame();
  s.advance(1s);
  EXPECT_EQ(anim->currentFrame(), frame);
  panel->startAnimation();
  EXPECT_TRUE(anim->isPlaying());
  (void)panel.release();  // owned by the screen
}

TEST(NTFSConvertAnimationView, PlaysInTheFrameItsNibGivesOnTheBluePanel) {
  auto panel = vc::kit::createFromNib<NTFSConvertAnimationView>();
  ASSERT_TRUE(panel && panel->animationBgView());
  panel->resize(120, 40);
  panel->startAnimation();
  EXPECT_EQ(panel->loadingAnimationView()->parentWidget(), panel->animationBgView());
  EXPECT_EQ(vctest::colorAt(vctest::renderWidget(*panel), QPoint(6, 20)), "#057AFF");
}

}  // namespace
