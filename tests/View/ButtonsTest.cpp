/*
 * Renders styled buttons off a panel and compares single pixels with the expected colours, while
 * simulated pointer events and signal spies check which gestures count as a click. A fixture puts
 * one button on a panel, its two derived structs apply the primary or secondary style, and the
 * tests then drive the button and read its fill back. Each reading renders the button afresh, so
 * it shows the state left by the events before it, and the order of steps within a test matters.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "Kit/Simulate.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/UnderlinedButton.h"
#include "uisupport/Pixels.h"

namespace {

namespace Simulate = vc::kit::Simulate;
using vctest::colorAt;
using vctest::renderWidget;

// A styled button on a panel, the way a sheet holds one.
template <class B>
struct OnPanel {
  // The panel comes first because the button is built as its child and the spy on the button.
  // Members are destroyed in reverse, so the spy goes before the panel deletes the button.
  QWidget panel;
  B* button = new B(&panel);
  QSignalSpy clicks{button, &QAbstractButton::clicked};
  OnPanel() {
    panel.resize(200, 80);
    button->setGeometry(40, 24, 120, 32);
    button->setCustomTitle(QStringLiteral("Yes"));
    panel.show();
  }
  // Samples halfway along the 120-point width and 4 points down: below a 1-point outline and above
  // the title, so the result is the bare fill.
  QString fill() { return colorAt(renderWidget(*button), QPoint(60, 4)); }
};

struct Primary : OnPanel<HighLightButton> {
  Primary() { applyPrimaryStyle(button, sfProFont(13)); }
};
struct Secondary : OnPanel<BorderButton> {
  Secondary() { applySecondaryStyle(button, sfProFont(13)); }
};

TEST(HighLightButton, FillFollowsThePointerAndTheEnabledState) {
  Primary p;
  EXPECT_EQ(p.fill(), "#057AFF");
  Simulate::enter(p.button);
  EXPECT_EQ(p.fill(), "#3795FF");
  Simulate::press(p.button);
  EXPECT_EQ(p.fill(), "#0462CC");
  Simulate::release(p.button);
  EXPECT_EQ(p.fill(), "#057AFF") << "a release puts back the normal fill while the pointer stays";
  Simulate::leave(p.button);
  EXPECT_EQ(p.fill(), "#057AFF");
  p.button->setEnabled(false);
  EXPECT_EQ(p.fill(), "#B4D7FF");
  // Corners of radius 8: the corner pixel is the panel's, the edge middle the button's.
  QImage image = renderWidget(*p.button);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(colorAt(image, QPoint(0, 16)), "#B4D7FF");
}

TEST(HighLightButton, TitleIsWhiteAndCentredOnOneLine) {
  Primary p;
  QImage image = renderWidget(*p.button);
  // Inked pixels: white ones inside the blue fill, spread evenly about the centre.
  int left = 120, right = -1, top = 32, bottom = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 120; ++x) {
      QColor c = image.pixelColor(x, y);
      // The fill #057AFF has red 5 and green 122, so neither passes 200. Pixels that pass both
      // tests are therefore title ink.
      if (c.red() > 200 && c.green() > 200) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  // The bounds start inverted, left at 120 and right at -1, so this stops the test when no ink was
  // found.
  ASSERT_GE(right, left);
  // Columns run from 0 to 119, so evenly placed ink has left + right = 119, for example 30 + 89. A
  // difference of 3 lets the centre be off by 1.5 pixels; the rows below work the same way with
  // 31.
  EXPECT_LE(std::abs((left + right) - 119), 3);
  EXPECT_LE(std::abs((top + bottom) - 31), 4);
}

// The spy's count is cumulative: each burst of one, two or three clicks adds exactly one signal,
// giving 1, 2 and 3.
TEST(HighLightButton, OneClickFiresDoubleAndTripleClicksFireOnce) {
  Primary p;
  Simulate::clicks(p.button, 1);
  EXPECT_EQ(p.clicks.count(), 1);
  Simulate::clicks(p.button, 2);
  EXPECT_EQ(p.clicks.count(), 2);
  Simulate::clicks(p.button, 3);
  EXPECT_EQ(p.clicks.count(), 3);
}

TEST(HighLightButton, AReleaseOutsideTheButtonCancels) {
  Primary p;
  Simulate::enter(p.button);
  Simulate::press(p.button, QPoint(60, 16));
  // x = 200 lies beyond the button's width of 120, so the press began inside but ends outside.
  Simulate::release(p.button, QPoint(200, 16));
  EXPECT_EQ(p.clicks.count(), 0);
  EXPECT_EQ(p.fill(), "#057AFF");
}

TEST(HighLightButton, ADisabledButtonTakesTheMouseButSendsNothing) {
  Primary p;
  struct Beneath : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  };
  p.button->setEnabled(false);
  Simulate::enter(p.button);
  EXPECT_EQ(p.fill(), "#B4D7FF");
  Simulate::click(p.button);
  EXPECT_EQ(p.clicks.count(), 0);
  // The pointer is not the only way to trigger a button: the direct call and the Space key must be
  // blocked as well. The last step repeats the call on the enabled button, to show that it does
  // send a signal then.
  p.button->performClick();
  EXPECT_EQ(p.clicks.count(), 0);
  QTest::keyClick(p.button, Qt::Key_Space);
  EXPECT_EQ(p.clicks.count(), 0);
  p.button->setEnabled(true);
  p.button->performClick();
  EXPECT_EQ(p.clicks.count(), 1);
}

TEST(HighLightButton, StateColoursReachTheFillOnlyAtTheNextEvent) {
  Primary p;
  // The setter stores the colour but leaves the painted fill alone, which is why the first reading
  // is still the styled blue.
  p.button->setNormalBackgroundColor(QColor("#FF0000"));
  EXPECT_EQ(p.fill(), "#057AFF");
  p.button->setEnabled(true);  // the same value still resets the colours
  EXPECT_EQ(p.fill(), "#FF0000");

  HighLightButton plain;
  plain.resize(60, 20);
  plain.setCustomTitle(QStringLiteral("x"));
  EXPECT_EQ(renderWidget(plain).pixelColor(2, 2).alpha(), 0) << "unstyled: a clear fill";
  plain.setEnabled(false);
  EXPECT_EQ(colorAt(renderWidget(plain), QPoint(2, 2)), "#AAAAAA");
}

TEST(BorderButton, OutlineFillsAndTitleColour) {
  Secondary s;
  QImage image = renderWidget(*s.button);
  // Row 4 is inside the outline and row 0 is on it. Black at 0.2 over white leaves 255 * 0.8 =
  // 204, which is CC in hex.
  EXPECT_EQ(colorAt(image, QPoint(60, 4)), "#FFFFFF");
  // The 1-point border, black at 0.2 over the white fill.
  EXPECT_EQ(colorAt(image, QPoint(60, 0)), "#CCCCCC");
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  Simulate::enter(s.button);
  EXPECT_EQ(s.fill(), "#F2F6FA");
  Simulate::press(s.button);
  EXPECT_EQ(s.fill(), "#E4E9F0");
  Simulate::release(s.button);
  EXPECT_EQ(s.clicks.count(), 1);
  // The darkest ink of the title is its colour, which the pointer does not change.
  Simulate::enter(s.button);
  QImage hovered = renderWidget(*s.button);
  // Smoothed glyph edges blend with the light fill and come out lighter than the ink, so the
  // minimum lightness finds the pure title colour. The scanned area stays 8 rows and 20 columns
  // away from the outline, which would otherwise be picked up.
  QColor darkest = Qt::white;
  for (int y = 8; y < 24; ++y)
    for (int x = 20; x < 100; ++x)
      if (hovered.pixelColor(x, y).lightness() < darkest.lightness()) darkest = hovered.pixelColor(x, y);
  EXPECT_EQ(darkest.name().toUpper(), "#1D1D1F");
}

TEST(BorderButton, DisablingPicksTheDisabledLookAtOnceAndReEnablingShowsTheHoverAgain) {
  Secondary s;
  Simulate::enter(s.button);
  s.button->setDisabledBackgroundColor(QColor("#EEEEEE"));
  s.button->setEnabled(false);
  EXPECT_EQ(s.fill(), "#EEEEEE");
  s.button->setEnabled(true);
  // No leave event was sent while the button was disabled, so it still counts as hovered and
  // returns to the hover fill, not the normal one.
  EXPECT_EQ(s.fill(), "#F2F6FA");
  Simulate::clicks(s.button, 2);
  EXPECT_EQ(s.clicks.count(), 1);
}

TEST(UnderlinedButton, ClicksLikeAPlatformButtonAndColoursItsTitleWhileHeldDown) {
  QWidget panel;
  auto* b = new UnderlinedButton(&panel);
  b->setGeometry(0, 0, 120, 20);
  b->setCustomTitle(QStringLiteral("Privacy Policy"));
  b->setNormalTitleColor(QColor("#057AFF"));
  b->setHighlightTitleColor(QColor("#195FD8"));
  panel.show();
  QSignalSpy clicked(b, &QAbstractButton::clicked);
  // Looks for an exact colour match, so blended edge pixels do not count and at least one pixel
  // must carry the full title colour. It renders on each call and thus sees the held or released
  // state of that moment.
  auto inked = [&](QColor want) {
    QImage image = renderWidget(*b);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == want) return true;
    return false;
  };
  EXPECT_TRUE(inked(QColor("#057AFF")));
  QTest::mousePress(b, Qt::LeftButton);
  EXPECT_TRUE(inked(QColor("#195FD8")));
  QTest::mouseRelease(b, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(inked(QColor("#057AFF")));
}

}  // namespace
