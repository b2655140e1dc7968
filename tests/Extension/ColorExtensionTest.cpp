/*
 * Covers the reading of hex colour texts into fractional components, their conversion to QColor,
 * and the choice of interface fonts. expectRgb lets the cases state colours in 0-255 terms while
 * HexColor holds fractions of 1.
 */
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Red, green and blue are divided by 255 before comparing; alpha is compared as it stands.
void expectRgb(const HexColor& c, double r, double g, double b, double a, const char* text) {
  EXPECT_DOUBLE_EQ(c.red, r / 255) << text;
  EXPECT_DOUBLE_EQ(c.green, g / 255) << text;
  EXPECT_DOUBLE_EQ(c.blue, b / 255) << text;
  EXPECT_DOUBLE_EQ(c.alpha, a) << text;
}

TEST(ColorWithHex, ReadsTheTextsTheScreensWrite) {
  for (const char* text : {"#057AFF", "057AFF", "0x057aff", "  #057aff \n", "0X#057AFF"}) {
    expectRgb(colorWithHex(text), 5, 122, 255, 1, text);
  }
  // "FFF" is filled up to "FFF000", which splits into FF, F0 and 00: 255, 240, 0.
  expectRgb(colorWithHex("#FFF"), 255, 240, 0, 1, "short texts are padded on the right");
  expectRgb(colorWithHex(""), 0, 0, 0, 1, "empty");
  expectRgb(colorWithHex("zzzzzz", 0.3), 0, 0, 0, 0.3, "no digits");
  // Each pair is read up to its first character that is no hex digit, so "1G" gives 1.
  expectRgb(colorWithHex("1G2233"), 1, 0x22, 0x33, 1, "leading digits only");
  expectRgb(colorWithHex("#0X0102"), 0, 1, 2, 1, "0X after # stays and reads as 0");
  expectRgb(colorWithHex("#057AFF", 0.5), 5, 122, 255, 0.5, "alpha as given");
}

TEST(ColorWithHex, EightDigitsKeepTheirRawBlueUntilAColourIsMade) {
  HexColor c = colorWithHex("#057AFF80");
  // Blue takes all that follows the first four digits: FF80 is 65408, and divided by 255 about
  // 256.5.
  EXPECT_DOUBLE_EQ(c.blue, double(0xFF80) / 255);  // above 1, as read
  QColor made = c;
  EXPECT_EQ(made, QColor(5, 122, 255));             // limited where it is drawn
  QColor overAlpha = colorWithHex("#000000", 7.0);
  EXPECT_EQ(overAlpha.alpha(), 255);
}

TEST(ColorWithHex, ComponentConstructors) {
  expectRgb(RGB(255, 255, 255), 255, 255, 255, 1, "RGB");
  expectRgb(RGBA(255, 255, 255, 1e-13), 255, 255, 255, 1e-13, "RGBA keeps a tiny alpha");
  QColor r = randomColor();
  EXPECT_EQ(r.alpha(), 255);
}

TEST(Fonts, FourWeightsOfInterAtTheSizeAskedAndTheSystemFallbacks) {
  struct Case {
    QFont font;
    QFont::Weight weight;
  };
  for (const Case& c : {Case{sfProFont(13), QFont::Normal}, Case{sfProMediumFont(13), QFont::Medium},
                        Case{sfProSemibold(13), QFont::DemiBold}, Case{sfProBoldFont(13), QFont::Bold}}) {
    // QFontInfo names the font really matched, while c.font.family() would only repeat the
    // request; this fails when Inter is not available.
    EXPECT_EQ(QFontInfo(c.font).family(), "Inter");
    EXPECT_EQ(c.font.pixelSize(), 13);
    EXPECT_EQ(c.font.weight(), c.weight);
  }
  // Passing false asks for the system font: Normal stays Normal, and the three heavier weights all
  // become Bold.
  EXPECT_EQ(interfaceFont(9, QFont::Normal, false).weight(), QFont::Normal);
  for (QFont::Weight w : {QFont::Medium, QFont::DemiBold, QFont::Bold}) {
    QFont fallback = interfaceFont(12, w, false);
    EXPECT_EQ(fallback.weight(), QFont::Bold) << "the bold system font, not a medium one";
    EXPECT_EQ(fallback.pixelSize(), 12);
  }
}

}  // namespace
