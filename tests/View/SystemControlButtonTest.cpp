/*
 * Drives the window control buttons with simulated pointer events and checks which image they show
 * and how often their click handler runs. Each test builds a button, gives it images or lets the
 * close button load its own from the bundle, and then sends events in an order that matters,
 * because the face depends on what came before. The window test goes a step further: its handlers
 * act on a real top-level window, so a click is judged by the window's state.
 */
#include "View/SystemControlButton.h"

#include <QTest>

#include <gtest/gtest.h>

#include "Kit/Bundle.h"
#include "Kit/Simulate.h"
#include "View/SystemCloseButton.h"

namespace {

namespace Simulate = vc::kit::Simulate;

// QImage compares by content, so one solid colour per face is enough to tell the faces apart.
QImage swatch(QColor c) {
  QImage i(14, 14, QImage::Format_ARGB32_Premultiplied);
  i.fill(c);
  return i;
}

struct Faces {
  QImage normal = swatch(Qt::red), hover = swatch(Qt::green), pressed = swatch(Qt::blue), disabled = swatch(Qt::gray);
  // The images go in before awakeFromNib, after which the button is expected to show the normal
  // one.
  void on(SystemControlButton& b) const {
    b.normalImage = normal;
    b.hoverImage = hover;
    b.pressedImage = pressed;
    b.disabledImage = disabled;
    b.awakeFromNib();
  }
};

TEST(SystemControlButton, PicksItsFaceByThePointerAndClicksOnceOnASingleRelease) {
  Faces f;
  SystemControlButton b;
  b.resize(14, 14);
  f.on(b);
  int clicks = 0;
  b.onClick = [&] { ++clicks; };
  EXPECT_EQ(b.image(), f.normal);
  Simulate::enter(&b);
  EXPECT_EQ(b.image(), f.hover);
  Simulate::press(&b);
  EXPECT_EQ(b.image(), f.pressed);
  Simulate::release(&b, QPoint(60, 60));  // released outside: still a click
  EXPECT_EQ(b.image(), f.normal);
  EXPECT_EQ(clicks, 1);
  // The count goes from 1 to 2, so two presses in quick succession add one click.
  Simulate::clicks(&b, 2);  // a double click: the first release only
  EXPECT_EQ(clicks, 2);
  Simulate::leave(&b);
  EXPECT_EQ(b.image(), f.normal);

  // An absent hover image leaves the face as it is.
  b.hoverImage = {};
  // The press shows blue; the enter that follows has no image to put up, so blue stays.
  Simulate::press(&b);
  Simulate::enter(&b);
  EXPECT_EQ(b.image(), f.pressed);
}

TEST(SystemControlButton, ADisabledButtonShowsItsDisabledFaceAndDoesNothingOnAClick) {
  Faces f;
  SystemControlButton b;
  f.on(b);
  int clicks = 0;
  b.onClick = [&] { ++clicks; };
  Simulate::enter(&b);
  b.setEnabled(false);
  EXPECT_EQ(b.image(), f.normal);  // the redraw shows the normal face
  Simulate::click(&b);
  EXPECT_EQ(b.image(), f.disabled);
  EXPECT_EQ(clicks, 0);
  b.performClick();
  EXPECT_EQ(clicks, 0);
  b.setEnabled(true);
  Simulate::click(&b);
  EXPECT_EQ(clicks, 1);
}

TEST(SystemControlButton, ButtonsWiredToTheirWindowCloseMinimiseAndZoomIt) {
  QWidget window;
  window.resize(300, 200);
  auto* close = new SystemCloseButton(&window);
  auto* minimise = new SystemControlButton(&window);
  auto* zoom = new SystemControlButton(&window);
  // The buttons are children of the window and go with it, so the captured reference stays valid
  // for as long as they can be clicked.
  close->onClick = [&] { window.close(); };
  minimise->onClick = [&] { window.showMinimized(); };
  zoom->onClick = [&] { window.isMaximized() ? window.showNormal() : window.showMaximized(); };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Disabled first, so that a handler reached by mistake would show as a maximised window.
  zoom->setEnabled(false);
  Simulate::click(zoom);
  EXPECT_FALSE(window.isMaximized());
  zoom->setEnabled(true);
  Simulate::click(zoom);
  EXPECT_TRUE(window.isMaximized());
  Simulate::click(minimise);
  EXPECT_TRUE(window.isMinimized());
  window.showNormal();
  close->setEnabled(false);
  Simulate::click(close);
  EXPECT_TRUE(window.isVisible());
  close->setEnabled(true);
  Simulate::click(close);
  EXPECT_FALSE(window.isVisible());
}

TEST(SystemCloseButton, LoadsItsOwnImagesByName) {
  SystemCloseButton b;
  const vc::kit::Bundle& bundle = vc::kit::Bundle::main();
  // Checked first, so that the comparisons below cannot pass by matching two absent images.
  ASSERT_TRUE(bundle.hasImage(QLatin1String(SystemCloseButton::kHoverImage)));
  EXPECT_EQ(b.image(), bundle.image(QLatin1String(SystemCloseButton::kNormalImage)));
  Simulate::enter(&b);
  EXPECT_EQ(b.image(), bundle.image(QLatin1String(SystemCloseButton::kHoverImage)));
  b.setEnabled(false);  // its face does not follow the enabled state
  Simulate::press(&b);
  EXPECT_EQ(b.image(), bundle.image(QLatin1String(SystemCloseButton::kPressedImage)));
}

}  // namespace
