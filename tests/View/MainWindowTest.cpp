/*
 * Checks a frameless main window: where its three standard buttons sit, what they do, how they are
 * hidden, and how its corners are rounded. The first group shares a fixture that shows an 800 by
 * 500 window and waits for it to be exposed. The rounded-corner tests build their own window,
 * because the corner radius and the compositor answer are set before it is shown. Geometry is read
 * after the event loop has run, so that pending layout work is done.
 */
#include "View/MainWindow.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "Extension/WindowExtension.h"
#include "Kit/Simulate.h"
#include "View/SystemControlButton.h"

namespace {

namespace Simulate = vc::kit::Simulate;
using Kind = MainWindow::ButtonKind;

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(800, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // mapTo() translates through the button's parents, so the result is in window coordinates
  // however deeply the button is nested.
  QPoint cornerOf(Kind k) {
    SystemControlButton* b = window.standardWindowButton(k);
    return b->mapTo(&window, QPoint(0, 0));
  }
  MainWindow window;
};

TEST_F(Window, HoldsItsStandardButtons18PointsInAndApartWhateverItsSize) {
  // The sizes go up and then below the starting one, so a button tied to the right or bottom edge
  // would be caught moving.
  for (QSize size : {QSize(800, 500), QSize(1200, 720), QSize(420, 300)}) {
    window.resize(size);
    QApplication::processEvents();
    EXPECT_EQ(cornerOf(Kind::close), QPoint(18, 18));
    EXPECT_EQ(cornerOf(Kind::miniaturize), QPoint(36, 18));
    EXPECT_EQ(cornerOf(Kind::zoom), QPoint(54, 18));
    // The content fills the whole window, so it also lies under the strip that holds the buttons.
    EXPECT_EQ(window.contentView()->geometry(), window.rect());
  }
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(Window, ItsButtonsActOnTheWindowAndADisabledOneDoesNothing) {
  // The same click is sent with the button disabled and then enabled, which shows that the
  // disabled state alone stops it.
  window.standardWindowButton(Kind::zoom)->setEnabled(false);
  Simulate::click(window.standardWindowButton(Kind::zoom));
  EXPECT_FALSE(window.isMaximized());
  window.standardWindowButton(Kind::zoom)->setEnabled(true);
  Simulate::click(window.standardWindowButton(Kind::zoom));
  EXPECT_TRUE(window.isMaximized());
  // A second click on zoom restores the window, so the button works as a toggle.
  Simulate::click(window.standardWindowButton(Kind::zoom));
  EXPECT_FALSE(window.isMaximized());
  Simulate::click(window.standardWindowButton(Kind::miniaturize));
  EXPECT_TRUE(window.isMinimized());
  // The window leaves the minimized state first, so the close button is tried on a window in its
  // normal state.
  window.showNormal();
  Simulate::click(window.standardWindowButton(Kind::close));
  EXPECT_FALSE(window.isVisible());
}

TEST_F(Window, TheWindowHelpersHideItsButtonsAndTheContentTakesClicksBesideThem) {
  hideAllButton(&window, true);
  QApplication::processEvents();
  for (Kind k : {Kind::close, Kind::miniaturize, Kind::zoom}) {
    EXPECT_FALSE(window.standardWindowButton(k)->isVisible());
  }
  // The flag says whether to hide, so false brings the close button back, and the check below
  // finds it in its old place.
  hideCloseButton(&window, false);
  QApplication::processEvents();
  EXPECT_TRUE(window.standardWindowButton(Kind::close)->isVisible());
  EXPECT_EQ(cornerOf(Kind::close), QPoint(18, 18));

  // A control of the content in the title-bar area takes its own clicks.
  auto* own = new SystemControlButton(window.contentView());
  own->setGeometry(100, 18, 14, 14);
  own->show();
  int clicks = 0;
  own->onClick = [&] { ++clicks; };
  // The click goes to the native window, not to the widget, so Qt has to find the target itself
  // and anything lying over the control would take it. The point (107, 25) is the centre of the 14
  // by 14 control at (100, 18).
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(107, 25));
  EXPECT_EQ(clicks, 1);
}

}  // namespace

namespace {

// Corners of radius 8: cut by the window's mask without a compositor, and
// cleared to transparent pixels (the window's own background clear) with one.
TEST(RoundedMainWindow, WithoutACompositorAMaskCutsTheCornersAndFollowsTheSize) {
  MainWindow window;
  // The callback answers whether a compositor is running, so both cases can be tested on any
  // display.
  window.setCornerRadius(8, [] { return false; });
  window.resize(600, 400);
  window.show();
  EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
  for (QSize size : {QSize(600, 400), QSize(1200, 720)}) {
    window.resize(size);
    QApplication::processEvents();
    const QRegion mask = window.mask();
    const int w = size.width(), h = size.height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
      EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    // The points 8 pixels in from two corners lie past the curve; for the far one, w - 9 is 8 less
    // than the last column w - 1. The edge midpoints show that the straight sides stay whole.
    for (QPoint inside : {QPoint(8, 8), QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w - 9, h - 9)})
      EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
  }
}

TEST(RoundedMainWindow, WithACompositorTheCornersAreClearAndTheRestOpaque) {
  MainWindow window;
  window.setCornerRadius(8, [] { return true; });
  window.setContentView(new QWidget);  // paints nothing: the window's ground shows
  window.resize(600, 400);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
  // QWidget returns an empty region when no mask is set, so here the transparency alone shapes the
  // corners.
  EXPECT_TRUE(window.mask().isEmpty());
  const QImage shot = window.grab().toImage();
  EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(shot.pixel(599, 399)), 0);
  EXPECT_EQ(qAlpha(shot.pixel(8, 8)), 255);
  EXPECT_EQ(qAlpha(shot.pixel(300, 0)), 255);
  EXPECT_EQ(qAlpha(shot.pixel(0, 200)), 255);
  EXPECT_EQ(qAlpha(shot.pixel(300, 200)), 255);

  // A part added and raised later, as a sheet's backdrop is, covers the
  // whole window; the corners stay clear.
  auto* cover = new QWidget(&window);
  cover->setAutoFillBackground(true);
  cover->setGeometry(window.rect());
  cover->show();
  cover->raise();
  // Raising the content and then the cover changes the stacking order twice, and the corners have
  // to stay clear through each change.
  window.contentView()->raise();
  cover->raise();
  const QImage covered = window.grab().toImage();
  EXPECT_EQ(qAlpha(covered.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(covered.pixel(599, 0)), 0);
  EXPECT_EQ(qAlpha(covered.pixel(300, 200)), 255);
}

}  // namespace
