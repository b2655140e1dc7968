/*
 * Exercises the making of gradient, swatch and tinted images, the loading of named pictures and
 * GIFs into an ImageView, and the rectangle a picture is drawn in. Image results are compared by
 * single pixels, animation by moving a manual scheduler forward.
 */
#include "Extension/ImageExtension.h"

#include <gtest/gtest.h>

#include "Kit/Bundle.h"
#include "Kit/ManualScheduler.h"

namespace {

using Scaling = vc::kit::ImageView::Scaling;

// Compares channel by channel, alpha included, because the end pixels of a gradient need not carry
// its exact end colours.
bool near(QColor a, QColor b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

TEST(ImageExtension, GradientsRunFromTheFirstColourToTheSecond) {
  QImage lr = gradientImageFromLeftToRight({"#FFFFFF", "#000000", "#FF0000"}, QSize(100, 20));
  ASSERT_EQ(lr.size(), QSize(100, 20));
  EXPECT_TRUE(near(lr.pixelColor(0, 10), Qt::white));
  EXPECT_TRUE(near(lr.pixelColor(99, 10), Qt::black));
  EXPECT_TRUE(near(lr.pixelColor(50, 0), lr.pixelColor(50, 19)));  // the third colour plays no part
  QImage tb = gradientImageFromTopToBottom({"#FFFFFF", "#000000"}, QSize(100, 20));
  // Over 20 rows one step is about 255 / 20 = 13 levels, against under 3 over 100 columns, hence
  // the wider tolerance.
  EXPECT_TRUE(near(tb.pixelColor(50, 0), Qt::white, 16));
  EXPECT_TRUE(near(tb.pixelColor(50, 19), Qt::black, 16));
  // One colour makes no gradient: the picture is transparent.
  EXPECT_EQ(gradientImageFromLeftToRight({"#FFFFFF"}, QSize(10, 10)).pixelColor(5, 5).alpha(), 0);
}

TEST(ImageExtension, SwatchesAndTints) {
  EXPECT_EQ(createImage(Qt::red).size(), QSize(200, 200));
  QImage swatch = createImage(QColor("#057AFF"), QSize(4, 3));
  EXPECT_EQ(swatch.size(), QSize(4, 3));
  EXPECT_EQ(swatch.pixelColor(3, 2), QColor("#057AFF"));

  QImage source(2, 1, QImage::Format_ARGB32);
  source.setPixelColor(0, 0, QColor(255, 255, 255, 255));
  // Half-transparent black shows that a tint replaces the colour but keeps each pixel's alpha.
  source.setPixelColor(1, 0, QColor(0, 0, 0, 128));
  QImage red = tinted(source, QColor(255, 0, 0));
  EXPECT_EQ(red.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(red.pixelColor(1, 0).alpha(), 128);
  EXPECT_TRUE(tinted(QImage(), Qt::red).isNull());

  QImage t = createImage(Qt::black, QSize(2, 2));
  EXPECT_FALSE(isTemplated(t));
  setTemplated(t, true);
  EXPECT_TRUE(isTemplated(t));
}

TEST(ImageExtension, AMissingNamedImageLeavesThePictureAndSaysSo) {
  vc::kit::ImageView view;
  QImage before = createImage(Qt::green, QSize(8, 8));
  // A picture set beforehand makes it visible that a failed load leaves it in place, while the
  // animation flag and the scaling are still applied.
  view.setImage(before);
  testing::internal::CaptureStdout();
  loadGifImage(&view, "no_such_picture", Scaling::none);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image not found for name 'no_such_picture'\n");
  EXPECT_EQ(view.image(), before);
  EXPECT_TRUE(view.animates());
  EXPECT_EQ(view.imageScaling(), Scaling::none);
}

TEST(ImageExtension, ANamedGifPlaysFrameByFrameOnTheScheduler) {
  // Set up before the GIF is loaded, so that its frames follow s.advance() and not the real clock.
  vc::kit::ScopedManualScheduler s;
  vc::kit::ImageView view;
  view.resize(64, 64);
  loadGifImage(&view, "diskwiperAnimation");
  ASSERT_TRUE(view.isPlayingGif());
  QImage first = view.image();
  // Must be long enough to leave the first frame, and must not land on one that looks the same.
  s.advance(std::chrono::milliseconds(200));
  EXPECT_NE(view.image(), first);
  // Loading a still picture has to end the running GIF, or its next frame would replace the new
  // picture.
  loadImage(&view, "icon_warning");
  EXPECT_FALSE(view.isPlayingGif());
  EXPECT_EQ(view.image().size(), QSize(64, 64));
}

TEST(ImageView, PicturesAreCentredAndScaledAsAsked) {
  QRectF bounds(0, 0, 100, 50);
  EXPECT_EQ(vc::kit::ImageView::imageRect(bounds, {20, 10}, Scaling::none), QRectF(40, 20, 20, 10));
  EXPECT_EQ(vc::kit::ImageView::imageRect(bounds, {20, 10}, Scaling::proportionallyDown), QRectF(40, 20, 20, 10));
  // 200 x 50 is halved to fit the width, giving 100 x 25, and centred: (50 - 25) / 2 = 12.5 from
  // the top.
  EXPECT_EQ(vc::kit::ImageView::imageRect(bounds, {200, 50}, Scaling::proportionallyDown), QRectF(0, 12.5, 100, 25));
  // The smaller factor wins: min(100 / 20, 50 / 20) = 2.5 gives 50 x 50, with 25 left free on
  // either side.
  EXPECT_EQ(vc::kit::ImageView::imageRect(bounds, {20, 20}, Scaling::proportionallyUpOrDown), QRectF(25, 0, 50, 50));
  EXPECT_EQ(vc::kit::ImageView::imageRect(bounds, {20, 20}, Scaling::axesIndependently), bounds);
}

}  // namespace
