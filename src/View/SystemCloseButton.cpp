/*
 * Picks among three bundle images for four pointer events, leave and release sharing the normal
 * one. The base class's mouse and hover handlers reach it through the virtual showFace, so click
 * handling stays there.
 */
#include "View/SystemCloseButton.h"

#include "Kit/Bundle.h"

namespace {
QImage named(const char* name) { return vc::kit::Bundle::main().image(QLatin1String(name)); }
}  // namespace

SystemCloseButton::SystemCloseButton(QWidget* parent) : SystemControlButton(parent) {
  setImage(named(kNormalImage));
}

void SystemCloseButton::showFace(PointerEvent event) {
  switch (event) {
    case PointerEvent::enter:
      setImage(named(kHoverImage));
      break;
    case PointerEvent::press:
      setImage(named(kPressedImage));
      break;
    case PointerEvent::leave:
    case PointerEvent::release:
      setImage(named(kNormalImage));
      break;
  }
  update();
}
