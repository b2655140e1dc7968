/*
 * Checks the text measuring helpers against Qt's own font metrics: widths are rounded up to whole
 * points, and heights grow as the text wraps in a narrower container. Most expectations are
 * relations between measurements, not fixed pixel numbers, so they do not depend on exact glyph
 * sizes.
 */
#include "Tools/TextHelper.h"

#include <QFontMetricsF>

#include <cmath>

#include <gtest/gtest.h>

#include "Kit/ApplicationLook.h"

namespace {

QFont inter(int px) { return vc::kit::ApplicationLook::font(px); }

TEST(TextHelper, WidthIsTheTextsAdvanceRoundedUp) {
  EXPECT_EQ(TextHelper::widthOfString("", inter(13)), 0);
  for (const QString text : {"Format", "Please turn off BitLocker protection for this volume first.", "iiii"}) {
    double advance = QFontMetricsF(inter(13)).horizontalAdvance(text);
    double width = TextHelper::widthOfString(text, inter(13));
    // Rounded up and never to the nearest, since a width below the advance would cut off the text.
    EXPECT_EQ(width, std::ceil(advance)) << text.toStdString();
    EXPECT_EQ(width, std::floor(width));
  }
  EXPECT_GT(TextHelper::widthOfString("Format", inter(20)), TextHelper::widthOfString("Format", inter(13)));
}

TEST(TextHelper, HeightsGrowWithWrappedLinesAndCountTheInsetOnce) {
  QString text = "An error occurred while reading disk information! Please try again after reconnecting the disk.";
  double oneLine = TextFieldHelper::calculateTextFieldHeight("Short", inter(13), 400);
  double wrapped = TextFieldHelper::calculateTextFieldHeight(text, inter(13), 120);
  EXPECT_EQ(oneLine, std::floor(oneLine));
  EXPECT_GE(oneLine, QFontMetricsF(inter(13)).height() - 1);
  // The 4 points of slack absorb the rounding of each height to whole points.
  EXPECT_GE(wrapped, 4 * oneLine - 4) << "at least four lines at 120 points";
  EXPECT_EQ(TextFieldHelper::calculateTextFieldHeight("", inter(13), 200) > 0, true) << "an empty text keeps one line";
  // The view's inset: its width narrows the container once, its height is added once.
  double plain = TextFieldHelper::calculateTextFieldHeight(text, inter(13), 200);
  EXPECT_EQ(TextViewHelper::calculateTextViewHeight(QSizeF(0, 0), text, inter(13), 200), plain);
  EXPECT_EQ(TextViewHelper::calculateTextViewHeight(QSizeF(0, 12), text, inter(13), 200), plain + 12);
  // 240 less the inset of 40 leaves 200, the width used for plain. Taking the inset off on both
  // sides would leave 160.
  EXPECT_EQ(TextViewHelper::calculateTextViewHeight(QSizeF(40, 0), text, inter(13), 240), plain);
}

}  // namespace
