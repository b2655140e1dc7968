#include "View/StateImageButton.h"

#include <QMouseEvent>
#include <QPainter>

StateImageButton::StateImageButton(QWidget* parent) : vc::kit::Button(parent) { setFocusPolicy(Qt::NoFocus); }

void StateImageButton::setCustomTitle(std::optional<QString> title) {
  customTitle_ = std::move(title);
  update();
}

void StateImageButton::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void StateImageButton::setStateImages(const QImage& normal, const QImage& hover, const QImage& pressed,
                                      const QImage& disabled) {
  defaultImage = normal;
  hoverImage = hover;
  pressedImage = pressed;
  disabledImage = disabled;
  showIfPresent(isEnabled() ? defaultImage : disabledImage);
}

void StateImageButton::showIfPresent(const QImage& candidate) {
  if (!candidate.isNull()) setImage(candidate);
}

void StateImageButton::drawStateImage(QPainter& painter) {
  if (image().isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(aspectFitRect(rect(), image().size()), image());
}

void StateImageButton::enterEvent(QEnterEvent*) { showIfPresent(isEnabled() ? hoverImage : disabledImage); }

void StateImageButton::leaveEvent(QEvent*) { showIfPresent(isEnabled() ? defaultImage : disabledImage); }

void StateImageButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  int count = clickCounter().press(*event);
  if (count > 1 && ignoresRepeatedClicks()) return;
  showIfPresent(isEnabled() ? pressedImage : disabledImage);
}

void StateImageButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  int count = clickCounter().count();
  if (count > 1 && ignoresRepeatedClicks()) return;
  showIfPresent(isEnabled() ? defaultImage : disabledImage);
  if (count == 1) performClick();
}
