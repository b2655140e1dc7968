/*
 * Draws an image centred in the button and sends clicked() only by keyboard or performClick().
 * Painting goes from paintEvent() through a LayerScope into draw(), the place for subclasses to
 * add their own drawing. Mouse events are swallowed here, so a subclass that wants clicks must
 * handle them and call performClick() itself.
 */
#include "Kit/Button.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "Kit/LayerScope.h"

namespace vc::kit {

Button::Button(QWidget* parent) : Control<QAbstractButton>(parent) { setFocusPolicy(Qt::TabFocus); }

void Button::setImage(const QImage& image) {
  image_ = image;
  update();
}

void Button::performClick() {
  // Needed because click() looks at QWidget's own enabled state, which this control's flag does
  // not touch.
  if (!isEnabled()) return;
  click();
}

QRectF Button::imageRect(const QRectF& bounds, QSizeF size) {
  if (size.isEmpty()) return {};
  if (size.width() > bounds.width() || size.height() > bounds.height()) {
    // A 40x20 image in 20x20 bounds becomes 20x10, and centring then puts it 5 pixels down.
    size = size.scaled(bounds.size(), Qt::KeepAspectRatio);
  }
  QRectF r(QPointF(), size);
  r.moveCenter(bounds.center());
  return r;
}

QRectF Button::aspectFitRect(const QRectF& bounds, QSizeF size) {
  if (size.isEmpty()) return {};
  QRectF r(QPointF(), size.scaled(bounds.size(), Qt::KeepAspectRatio));
  r.moveCenter(bounds.center());
  return r;
}

void Button::draw(QPainter& painter) {
  if (image_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(imageRect(rect(), image_.size()), image_);
}

void Button::paintEvent(QPaintEvent*) {
  LayerScope scope(this);
  draw(scope.painter());
}

void Button::keyPressEvent(QKeyEvent* event) {
  // The base class knows only QWidget's enabled state and would still act on the key. Ignoring the
  // event passes it on to the parent widget.
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void Button::keyReleaseEvent(QKeyEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  QAbstractButton::keyReleaseEvent(event);
}

// Accepting without calling the base class keeps the press from the widget beneath and from
// QAbstractButton, which would otherwise track it and send clicked() itself.
void Button::mousePressEvent(QMouseEvent* event) { event->accept(); }
void Button::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void Button::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void Button::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

}  // namespace vc::kit
