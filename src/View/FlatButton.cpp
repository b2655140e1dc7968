/*
 * Draws a flat button with a centred title and decides by itself when a mouse release counts as a
 * click. Mouse and pointer events call the subclass hooks, which set the current colours, and then
 * ask for a repaint that reads them back. The title's rectangle is cached, so whatever changes the
 * title, font or size must go through relayout.
 */
#include "View/FlatButton.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

#include "Kit/LayerScope.h"

FlatButton::FlatButton(QWidget* parent) : Control(parent) {
  setFocusPolicy(Qt::TabFocus);
  // Without this attribute Qt does not repaint on hover by itself; the enter and leave handlers
  // below ask for it.
  setAttribute(Qt::WA_Hover, false);
}

void FlatButton::setCustomTitle(const std::optional<QString>& title) {
  customTitle_ = title;
  relayout();
}

void FlatButton::setTitleFontValue(const std::optional<QFont>& font) {
  titleFont_ = font;
  relayout();
}

void FlatButton::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  update();
}

void FlatButton::performClick() {
  if (isEnabled()) click();
}

QFont FlatButton::drawnFont() const { return titleFont_.value_or(font()); }

QRectF FlatButton::titleRect(const QRectF& bounds, QSizeF textSize) {
  // A text 40 wide in bounds 100 wide starts at 30; one 120 wide starts at -10 and sticks out 10
  // on each side.
  return QRectF(bounds.left() + (bounds.width() - textSize.width()) / 2,
                bounds.top() + (bounds.height() - textSize.height()) / 2, textSize.width(), textSize.height());
}

void FlatButton::relayout() {
  QFontMetricsF m(drawnFont());
  QSizeF text(std::ceil(m.horizontalAdvance(customTitle_.value_or(QString()))), std::ceil(m.height()));
  titleRect_ = titleRect(QRectF(rect()), text);
  // The size hint follows title and font, so the surrounding layout must ask for it again.
  updateGeometry();
  update();
}

QSize FlatButton::sizeHint() const {
  QFontMetrics m(drawnFont());
  return QSize(m.horizontalAdvance(customTitle_.value_or(QString())) + 2 * kTitlePadding, kDefaultHeight);
}

void FlatButton::paintEvent(QPaintEvent*) {
  vc::kit::LayerScope scope(this);
  QPainter& p = scope.painter();
  p.fillRect(rect(), currentFill());
  if (!customTitle_ || customTitle_->isEmpty()) return;
  p.setFont(drawnFont());
  p.setPen(currentTitleColor());
  p.drawText(titleRect_, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, *customTitle_);
}

void FlatButton::resizeEvent(QResizeEvent*) { relayout(); }

void FlatButton::changeEvent(QEvent* event) {
  // Matters while no title font is set, because drawnFont then falls back to the widget's own
  // font.
  if (event->type() == QEvent::FontChange) relayout();
  Control::changeEvent(event);
}

void FlatButton::enterEvent(QEnterEvent*) {
  pointerEntered();
  update();
}

void FlatButton::leaveEvent(QEvent*) {
  pointerExited();
  update();
}

void FlatButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The counter must see the press before the release reads its count.
  clickCounter().press(*event);
  pressInside_ = true;
  pressed();
  update();
}

// Qt delivers the second press of a quick pair as a double-click event; treating it as a press
// keeps the count and the pressed look right.
void FlatButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Empty, so moves end here and do not reach QAbstractButton's handling.
void FlatButton::mouseMoveEvent(QMouseEvent*) {}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressInside_) return;
  // The press is closed and the normal look restored before the action is sent, as its handler can
  // run any code, even change this button.
  pressInside_ = false;
  released();
  update();
  // A release away from the button is the user changing their mind.
  if (clickCounter().count() == 1 && rect().contains(event->position().toPoint())) performClick();
}

void FlatButton::keyPressEvent(QKeyEvent* event) {
  if (!isEnabled()) {
    // An ignored key event goes on to the parent widget.
    event->ignore();
    return;
  }
  Control::keyPressEvent(event);
}

void FlatButton::keyReleaseEvent(QKeyEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  Control::keyReleaseEvent(event);
}
