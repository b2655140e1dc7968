/*
 * Turns hover and left-button events into a choice among four stored images and runs onClick from
 * the release handler. Enter, leave, press and release go through the virtual showFace, so a
 * subclass can replace the faces and keep the click handling. The press feeds clickCounter() and
 * the release reads it, so both handlers must agree on which button they count.
 */
#include "View/SystemControlButton.h"

#include <QMouseEvent>

#include "Kit/Bundle.h"

SystemControlButton::SystemControlButton(QWidget* parent) : vc::kit::Button(parent) {
  setFocusPolicy(Qt::NoFocus);
  setImage(normalImage);
}

void SystemControlButton::awakeFromNib() { setImage(normalImage); }

void SystemControlButton::setImageNames(const QString& normal, const QString& hover, const QString& pressed,
                                        const QString& disabled) {
  const vc::kit::Bundle& bundle = vc::kit::Bundle::main();
  normalImage = bundle.image(normal);
  hoverImage = bundle.image(hover);
  pressedImage = bundle.image(pressed);
  disabledImage = bundle.image(disabled);
  setImage(normalImage);
}

QSize SystemControlButton::sizeHint() const { return image().isNull() ? QSize(14, 14) : image().size(); }

void SystemControlButton::showFace(PointerEvent event) {
  const QImage* candidate = &disabledImage;
  if (isEnabled()) {
    switch (event) {
      case PointerEvent::enter:
        candidate = &hoverImage;
        break;
      case PointerEvent::press:
        candidate = &pressedImage;
        break;
      case PointerEvent::leave:
      case PointerEvent::release:
        candidate = &normalImage;
        break;
    }
  }
  // With no hoverImage set, entering a button that shows normalImage leaves normalImage in place
  // instead of blanking it.
  if (!candidate->isNull()) setImage(*candidate);
  update();
}

void SystemControlButton::enabledChanged() {
  setImage(normalImage);
  update();
}

void SystemControlButton::enterEvent(QEnterEvent*) { showFace(PointerEvent::enter); }

void SystemControlButton::leaveEvent(QEvent*) { showFace(PointerEvent::leave); }

void SystemControlButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  clickCounter().press(*event);
  showFace(PointerEvent::press);
}

void SystemControlButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  showFace(PointerEvent::release);
  // The face is already back to normal when the callback runs. A release that ends with a count of
  // 2 changes the face but runs nothing.
  if (clickCounter().count() == 1 && isEnabled() && onClick) onClick();
}
