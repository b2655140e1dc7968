// The window's own buttons in their states, and the main window class empty.
#include "Shared/AppConstants.h"
#include "Stage.h"
#include "Extension/ColorExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "View/MainWindow.h"
#include "View/SystemCloseButton.h"
#include "View/SystemControlButton.h"

namespace {

namespace Simulate = vc::kit::Simulate;

// The close, minimise and zoom buttons side by side, as a window shows them.
std::unique_ptr<QWidget> trio(bool enabled) {
  // The row is the buttons' parent and so deletes them with itself.
  auto* row = new QWidget;
  const char* stems[] = {"icon_system_close", "icon_system_minimize", "icon_system_zoom"};
  int x = 0;
  for (const char* stem : stems) {
    auto* b = new SystemControlButton(row);
    QString s = QLatin1String(stem);
    // Each stem gives four image names, such as "icon_system_close_hover".
    b->setImageNames(s + "_normal", s + "_hover", s + "_pressed", s + "_disable");
    b->setGeometry(x, 0, 14, 14);
    b->setEnabled(enabled);
    x += 20;
  }
  // Buttons 14 wide at 0, 20 and 40 leave x at 60; taking off the last gap of 6 gives a row of 54.
  return stage(row, QSize(x - 6, 14));
}

// Works on any widget that contains such buttons, and puts the pointer over all of them at once,
// which a real pointer could not do.
void hoverAll(QWidget& w) {
  for (auto* b : w.findChildren<SystemControlButton*>()) Simulate::enter(b);
}
void pressAll(QWidget& w) {
  for (auto* b : w.findChildren<SystemControlButton*>()) {
    // A real press comes with the pointer already inside, so the enter goes first.
    Simulate::enter(b);
    Simulate::press(b);
  }
}

// Makes a new button on each call; the hover and pressed entries share it and differ in the
// function they pass along.
std::unique_ptr<QWidget> closeButton() {
  auto* b = new SystemCloseButton;
  return stage(b, QSize(14, 14));
}

std::unique_ptr<QWidget> emptyMainWindow() {
  auto w = std::make_unique<MainWindow>();
  // A plain child widget does not paint its palette's Window colour unless it fills its
  // background, so the flag and the palette belong together.
  w->contentView()->setAutoFillBackground(true);
  QPalette p = w->contentView()->palette();
  p.setColor(QPalette::Window, colorWithHex(QLatin1String(AppConstants::whiteBgHex)));
  w->contentView()->setPalette(p);
  // Each constant is cut to a whole number before it is halved, and the division drops a
  // remainder.
  w->resize(int(AppConstants::mainViewControllerWidth) / 2, int(AppConstants::mainViewControllerHeight) / 2);
  return w;
}

GalleryRegistration windowControls([](GalleryRegistry& r) {
  r.add("controls/SystemControlButton/normal", [] { return trio(true); });
  r.add("controls/SystemControlButton/hover", [] { return trio(true); }, hoverAll);
  r.add("controls/SystemControlButton/pressed", [] { return trio(true); }, pressAll);
  // Hovered as well as disabled, so the picture shows the buttons with the pointer over them while
  // they take no input.
  r.add("controls/SystemControlButton/disabled", [] { return trio(false); }, hoverAll);
  r.add("controls/SystemCloseButton/normal", closeButton);
  r.add("controls/SystemCloseButton/hover", closeButton, [](QWidget& w) { Simulate::enter(find<SystemCloseButton>(w)); });
  r.add("controls/SystemCloseButton/pressed", closeButton, [](QWidget& w) {
    Simulate::enter(find<SystemCloseButton>(w));
    Simulate::press(find<SystemCloseButton>(w));
  });
  r.add("controls/MainWindow/empty", emptyMainWindow);
});

}  // namespace
