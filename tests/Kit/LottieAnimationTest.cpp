/*
 * Loads every animation in the main bundle and compares it with the GIF of the same name, then
 * checks frame numbers outside the range, scaling, and input that must give no animation. The
 * comparison covers size, frame count and movement, not the pixels of the two against each other.
 */
#include "Kit/LottieAnimation.h"

#include <QImageReader>
#include <QSet>

#include <gtest/gtest.h>

#include "Kit/Bundle.h"

namespace {

using vc::kit::Bundle;
using vc::kit::LottieAnimation;

// Counts pixels with any alpha above 0, so faint ones are included.
int opaquePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  }
  return n;
}

// Sets the alpha bits before inserting, so pixels that differ only in alpha count as one colour.
int colours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y) | 0xFF000000u);
  }
  return int(seen.size());
}

TEST(LottieAnimation, EveryAnimationOfTheBundlePlaysAndItsGifMatchesIt) {
  QStringList names = Bundle::main().animationNames();
  // Has to change when an animation is added to the bundle or taken out.
  ASSERT_EQ(names.size(), 12);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    auto anim = LottieAnimation::load(name);
    ASSERT_TRUE(anim);
    EXPECT_GE(anim->frameCount(), 20);
    EXPECT_EQ(anim->frameRate(), 25);
    QImage first = anim->frame(0), later = anim->frame(anim->frameCount() / 3);
    EXPECT_EQ(first.size(), anim->size());
    EXPECT_GT(opaquePixels(first), 0);
    EXPECT_NE(first, later) << "it moves";
    // The GIF made at build time: same size and one frame per frame.
    QImageReader gif(Bundle::main().pathForResource(name, "gif"));
    EXPECT_EQ(gif.size(), anim->size());
    EXPECT_EQ(gif.imageCount(), anim->frameCount());
    // Composed over white: something shows, and it moves.
    QImage gifFirst = gif.read(), gifLater;
    ASSERT_FALSE(gifFirst.isNull());
    // The reader only goes forward. With 30 frames, ten reads after the first leave gifLater at
    // frame 10, the same index as the later frame above.
    for (int i = 1; i <= anim->frameCount() / 3 && gif.canRead(); ++i) gifLater = gif.read();
    EXPECT_GT(colours(gifFirst), 1) << "not one flat colour";
    // Both go to one format first, so a difference in pixel format cannot pass for movement.
    EXPECT_NE(gifFirst.convertToFormat(QImage::Format_RGB32), gifLater.convertToFormat(QImage::Format_RGB32));
  }
}

TEST(LottieAnimation, FramesWrapAndScale) {
  auto anim = LottieAnimation::load("refreshDiskLoadingAnimation");
  ASSERT_TRUE(anim);
  // Frame numbers wrap in both directions: two past the end is frame 2, and -1 is the last frame.
  EXPECT_EQ(anim->frame(anim->frameCount() + 2), anim->frame(2));
  EXPECT_EQ(anim->frame(-1), anim->frame(anim->frameCount() - 1));
  EXPECT_EQ(anim->frame(0, QSize(16, 16)).size(), QSize(16, 16));
}

TEST(LottieAnimation, NothingUsableGivesNoAnimation) {
  EXPECT_FALSE(LottieAnimation::load("noSuchAnimation"));
  EXPECT_FALSE(LottieAnimation::fromData("{}", "empty"));
  EXPECT_FALSE(LottieAnimation::fromData("not json at all", "garbage"));
  // Well-formed and ten frames long, but its width and height of 0 leave nothing to draw.
  EXPECT_FALSE(LottieAnimation::fromData(R"({"v":"5.5.2","fr":25,"ip":0,"op":10,"w":0,"h":0,"layers":[]})", "sizeless"));
}

}  // namespace
