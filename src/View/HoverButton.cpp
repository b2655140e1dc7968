/*
 * Turns pointer events into a change of the image held by the base class, then paints that image.
 * Nearly every change goes through showIfPresent, which lets a null candidate pass without effect,
 * so a button with only a default image keeps showing it. No hover or press state is stored: the
 * last event decides what is shown.
 */
#include "View/HoverButton.h"

#include <QMouseEvent>
#include <QPainter>

HoverButton::HoverButton(QWidget* parent) : vc::kit::Button(parent) {}

HoverButton::HoverButton(const QImage& defaultImage, const QImage& hoverImage, const QImage& pressedImage,
                         QWidget* parent)
    : vc::kit::Button(parent), defaultImage(defaultImage), hoverImage(hoverImage), pressedImage(pressedImage) {
  // Shown at once, whereas a later write to the member waits for an event.
  setImage(defaultImage);
}

void HoverButton::awakeFromNib() { showIfPresent(defaultImage); }

QSize HoverButton::sizeHint() const { return image().isNull() ? QSize(20, 20) : image().size(); }

void HoverButton::showIfPresent(const QImage& candidate) {
  if (!candidate.isNull()) setImage(candidate);
}

void HoverButton::draw(QPainter& painter) {
  if (image().isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(aspectFitRect(rect(), image().size()), image());
}

void HoverButton::enterEvent(QEnterEvent*) { showIfPresent(hoverImage); }

void HoverButton::leaveEvent(QEvent*) { showIfPresent(defaultImage); }

void HoverButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // Other buttons' presses are accepted above too, so they don't travel on to the parent widget.
  if (event->button() != Qt::LeftButton) return;
  clickCounter().press(*event);
  showIfPresent(pressedImage);
}

void HoverButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  showIfPresent(defaultImage);
  if (clickCounter().count() == 1) performClick();
}
