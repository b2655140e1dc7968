/*
 * Tests the geometry helpers with plain numbers and then Layer by painting widgets into an image
 * and reading single pixels. A layer is reached through a View's layer() or through Layer::of for
 * any other widget, and setting its properties changes what the next render shows. The animation
 * test swaps in a scheduler moved by hand, so values can be checked at exact times.
 */
#include "Kit/Layer.h"

#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

#include "Kit/LayerGeometry.h"
#include "Kit/ManualScheduler.h"
#include "Kit/View.h"

namespace {

using namespace vc::kit;

// Draws the widget on a transparent image. DrawChildren without DrawWindowBackground keeps Qt from
// filling in the window's own background, so a pixel that nothing painted has alpha 0. The fill is
// needed because a new QImage holds uninitialised memory.
QImage render(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(LayerGeometry, CornerRadiiFollowTheMaskAndAreLimitedToHalfTheShorterSide) {
  EXPECT_EQ(cornerRadii(8, kAllCorners, {100, 40}), (CornerRadii{8, 8, 8, 8}));
  // The radii are listed top left, top right, then the two bottom corners.
  EXPECT_EQ(cornerRadii(8, kCornerTopLeft | kCornerTopRight, {100, 40}), (CornerRadii{8, 8, 0, 0}));
  // Half of the shorter side is 40 / 2 = 20, so a radius of 50 is cut to 20.
  EXPECT_EQ(cornerRadii(50, kAllCorners, {100, 40}), (CornerRadii{20, 20, 20, 20}));
  EXPECT_TRUE(cornerRadii(8, 0, {100, 40}).isZero());
}

TEST(LayerGeometry, RoundedPathRoundsOnlyTheCornersGiven) {
  QRectF r(0, 0, 100, 40);
  QPainterPath square = roundedPath(r, {});
  EXPECT_TRUE(square.contains(QPointF(0.5, 0.5)));
  EXPECT_EQ(square.boundingRect(), r);
  QPainterPath topLeft = roundedPath(r, {8, 0, 0, 0});
  // The arc's centre is (8, 8), and (1, 1) lies about 9.9 from it, more than the radius of 8.
  EXPECT_FALSE(topLeft.contains(QPointF(1, 1)));   // cut away
  EXPECT_TRUE(topLeft.contains(QPointF(99, 1)));   // other corners square
  EXPECT_TRUE(topLeft.contains(QPointF(1, 39)));
  EXPECT_TRUE(topLeft.contains(QPointF(99, 39)));
  // roundedPath is given radii that do not fit here; even so the path may be no wider than two of
  // them, 16.
  EXPECT_TRUE(roundedPath(QRectF(0, 0, 0, 0), {8, 8, 8, 8}).boundingRect().width() <= 16);
}

TEST(LayerGeometry, RotationTurnsAboutTheCentreCounterClockwiseForPositiveAngles) {
  QRectF r(0, 0, 100, 100);
  // Angles are in radians, and the rotation is about the centre (50, 50). Since y grows downwards,
  // a point that goes to y = 0 has moved up.
  QTransform quarter = layerTransform(r, M_PI / 2, 0, 0);
  QPointF right = quarter.map(QPointF(100, 50));  // the right edge's middle
  EXPECT_NEAR(right.x(), 50, 1e-9);
  EXPECT_NEAR(right.y(), 0, 1e-9);                // moved up: counter-clockwise on screen
  // Without a tilt the perspective value alone must change nothing.
  EXPECT_TRUE(layerTransform(r, 0, 0, 1.0 / 300).isIdentity());
  QTransform tilt = layerTransform(r, 0, M_PI / 16, 1.0 / 300);
  EXPECT_FALSE(tilt.isAffine());                  // seen in perspective
  // The centre lies on the axis of the tilt and so stays where it is.
  EXPECT_NEAR(tilt.map(QPointF(50, 50)).x(), 50, 1e-9);
}

class Panel : public View {};

TEST(Layer, APanelPaintsItsBackgroundCornersAndBorder) {
  Panel panel;
  panel.resize(60, 40);
  Layer& layer = panel.layer();
  layer.setBackgroundColor(QColor("#F3F8FA"));
  layer.setCornerRadius(8);
  layer.setMasksToBounds(true);
  layer.setBorderColor(QColor("#FF0000"));
  layer.setBorderWidth(2);
  QImage image = render(panel);
  EXPECT_EQ(image.pixelColor(30, 20), QColor("#F3F8FA"));
  EXPECT_EQ(image.pixelColor(30, 0), QColor("#FF0000"));   // border along the top
  EXPECT_EQ(image.pixelColor(59, 20), QColor("#FF0000"));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);            // outside the rounded corner
  EXPECT_EQ(image.pixelColor(59, 39).alpha(), 0);

  // With no background colour and a border of width 0 the layer paints nothing, and the middle
  // becomes transparent again.
  layer.setBackgroundColor(std::nullopt);
  layer.setBorderWidth(0);
  EXPECT_FALSE(layer.backgroundColor());
  EXPECT_EQ(render(panel).pixelColor(30, 20).alpha(), 0);
}

TEST(Layer, AnyWidgetGetsItsBackgroundUnderAndItsBorderOverItsOwnDrawing) {
  QLabel label(QStringLiteral("x"));
  label.resize(40, 20);
  Layer& layer = Layer::of(&label);
  EXPECT_EQ(Layer::find(&label), &layer);
  layer.setBackgroundColor(QColor("#057AFF"));
  layer.setBorderColor(QColor("#00FF00"));
  layer.setBorderWidth(1);
  QImage image = render(label);
  // Well to the right of the short text, so only the background can show here.
  EXPECT_EQ(image.pixelColor(35, 10), QColor("#057AFF"));
  EXPECT_EQ(image.pixelColor(20, 0), QColor("#00FF00"));
}

TEST(Layer, AShapeMaskCutsEverythingOutsideIt) {
  Panel panel;
  panel.resize(40, 40);
  Layer& layer = panel.layer();
  layer.setBackgroundColor(QColor(Qt::black));
  layer.setMasksToBounds(true);
  // An empty path counts as a mask that hides everything, which differs from having no mask.
  layer.setMask(QPainterPath());  // made at zero size: nothing shows
  QImage image = render(panel);
  EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
  // The radius of 16 is centred on (16, 16); (1, 1) is about 21 away and is cut, while the square
  // corner at (38, 1) stays filled.
  layer.setMask(roundedPath(QRectF(0, 0, 40, 40), {16, 0, 0, 0}));
  image = render(panel);
  EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
  EXPECT_EQ(image.pixelColor(38, 1), QColor(Qt::black));
}

TEST(Layer, AnimationsRunUnderKeysAndAreReplacedOrRemoved) {
  // Set up before the animations are added, so that they run on its clock and move only with
  // advance.
  ScopedManualScheduler s;
  Panel panel;
  Layer& layer = panel.layer();
  // From 0 to 1 in 100 ms on a straight line, so 48 ms gives 0.48.
  layer.addAnimation("spin", {0, 1, std::chrono::milliseconds(100), Curve::linear, AnimationSpec::kForever},
                     [&](double v) { layer.setRotationZ(v); });
  s.advance(std::chrono::milliseconds(48));
  EXPECT_NEAR(layer.rotationZ(), 0.48, 1e-9);
  // Runs from 5 to 5, so a value other than 5 afterwards would mean the first "spin" was still
  // writing to the layer.
  layer.addAnimation("spin", {5, 5, std::chrono::milliseconds(100), Curve::linear, AnimationSpec::kForever},
                     [&](double v) { layer.setRotationZ(v); });
  s.advance(std::chrono::milliseconds(48));
  EXPECT_EQ(layer.rotationZ(), 5);
  EXPECT_TRUE(layer.hasAnimation("spin"));
  layer.removeAnimation("spin");
  EXPECT_FALSE(layer.hasAnimation("spin"));
}

}  // namespace
