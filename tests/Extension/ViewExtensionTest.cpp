/*
 * Tests the view helpers for geometry, background, corners, rotation and child removal. Geometry
 * is read back from the widget, corners from pixels of an offscreen render, and rotations from the
 * view's Layer while a manual scheduler supplies the time.
 */
#include "Extension/ViewExtension.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kit/Layer.h"
#include "Kit/ManualScheduler.h"
#include "Kit/View.h"

namespace {

using namespace std::chrono_literals;

// The image is cleared first because a new QImage holds undefined pixels. DrawChildren alone
// leaves out the window background, so corners cut off by a bevel stay transparent.
QImage render(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(ViewFrame, AccessorsMoveOrResizeAsTheySay) {
  QWidget v;
  v.setGeometry(0, 10, 30, 40);
  ViewFrame::setTop(&v, 100);
  EXPECT_EQ(v.geometry(), QRect(0, 100, 30, 40));
  // The right edge is x + width, and setting it moves the view: 50 - 30 = 20.
  ViewFrame::setRight(&v, 50);
  EXPECT_EQ(v.geometry(), QRect(20, 100, 30, 40));
  ViewFrame::setCenterX(&v, 100);
  EXPECT_EQ(ViewFrame::centerY(&v), 120);
  EXPECT_EQ(v.geometry(), QRect(85, 100, 30, 40));
  ViewFrame::setHeight(&v, 10);
  EXPECT_EQ(v.geometry(), QRect(85, 100, 30, 10));
  ViewFrame::setSize(&v, {5, 6});
  EXPECT_EQ(v.geometry(), QRect(85, 100, 5, 6));
  // 85 + 5 = 90, one more than QRect::right() would give.
  EXPECT_EQ(ViewFrame::right(&v), 90);
}

TEST(ViewExtension, BackgroundColourCanBeClearedAndReadBack) {
  QWidget v;
  EXPECT_FALSE(backGroundColor(&v));
  setBackGroundColor(&v, QColor("#F3F8FA"));
  EXPECT_EQ(backGroundColor(&v), QColor("#F3F8FA"));
  setBackGroundColor(&v, std::nullopt);
  EXPECT_FALSE(backGroundColor(&v));
}

TEST(ViewExtension, CornerMasksAndRadii) {
  EXPECT_EQ(rawValue(MaskCorner::topLeft), 4);
  EXPECT_EQ(rawValue(MaskCorner::topRight), 8);
  EXPECT_EQ(rawValue(MaskCorner::bottomRight), 2);
  EXPECT_EQ(rawValue(MaskCorner::bottomLeft), 1);

  vc::kit::View v;
  v.resize(40, 40);
  setBackGroundColor(&v, QColor(Qt::black));
  bevelWithRadii(&v, {{MaskCorner::topLeft, 16}});
  QImage image = render(v);
  // The arc's centre is (16, 16); pixel (1, 1) lies about 20 away, outside the radius of 16.
  EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
  for (QPoint p : {QPoint(38, 1), QPoint(1, 38), QPoint(38, 38)}) EXPECT_EQ(image.pixelColor(p), Qt::black);
  // An empty list makes all corners square again.
  bevelWithRadii(&v, {});
  EXPECT_EQ(render(v).pixelColor(0, 0), Qt::black);

  vc::kit::View top;
  top.resize(40, 40);
  setupWithBorder(&top, 8, Qt::white, Qt::red, 1);
  bevelTopLeftAndTopRightWithRadius(&top, 8);
  image = render(top);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(39, 39), Qt::red);  // bottom corners square, with the border
  EXPECT_EQ(image.pixelColor(20, 20), Qt::white);
}

TEST(ViewExtension, RotationsTurnEndlesslyUntilStopped) {
  vc::kit::ScopedManualScheduler s;
  vc::kit::View v;
  vc::kit::Layer& layer = vc::kit::Layer::of(&v);
  startRotateZAnimtion(&v, false);
  s.advance(750ms);
  EXPECT_NEAR(layer.rotationZ(), M_PI / 2, 0.05);  // rising: counter-clockwise, a turn in 3 s
  // A full turn later the angle is the same, which shows that the rotation repeats.
  s.advance(3000ms);
  EXPECT_NEAR(layer.rotationZ(), M_PI / 2, 0.05);
  // Starting again replaces the running rotation: a quarter of the 1 s turn takes the angle from 2
  // pi down to 1.5 pi.
  startRotateZAnimtion(&v, true, 1.0);
  s.advance(250ms);
  EXPECT_NEAR(layer.rotationZ(), 1.5 * M_PI, 0.1);  // falling from 2 pi
  stopRotateZAnimation(&v);
  EXPECT_FALSE(layer.hasAnimation(kRotateZAnimation));

  startRotateXAnimtion(&v);
  s.advance(3000ms);
  // The tilt swings between 0 and pi / 16, taking 3 s each way, so 1.5 s after the peak it is at
  // half.
  EXPECT_NEAR(layer.rotationX(), M_PI / 16, 0.01);
  s.advance(1500ms);
  EXPECT_NEAR(layer.rotationX(), M_PI / 32, 0.01);  // on the way back
  stopRotateXAnimation(&v);
  // Stopping the rotation leaves the perspective set.
  EXPECT_DOUBLE_EQ(layer.perspective(), 1.0 / 300);
}

TEST(ViewExtension, RemoveAllSubViewKeepsTheViewItself) {
  QWidget v;
  // A view without children must be accepted too.
  removeAllSubView(&v);
  new QWidget(&v);
  new QWidget(&v);
  removeAllSubView(&v);
  EXPECT_TRUE(v.findChildren<QWidget*>().isEmpty());
}

}  // namespace
