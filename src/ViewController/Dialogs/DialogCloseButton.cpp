/*
 * Paints a round close button and forwards QAbstractButton's clicked signal to onClick. Enter and
 * leave events set hovered_ and request a repaint, which decides whether the cross is drawn.
 */
#include "ViewController/Dialogs/DialogCloseButton.h"

#include <QPainter>

namespace {

const QColor kFill(0xFF, 0x5F, 0x57);
const QColor kEdge(0xE0, 0x44, 0x3E);
const QColor kCross(0x4D, 0x00, 0x00);

}  // namespace

DialogCloseButton::DialogCloseButton(QWidget* parent) : QAbstractButton(parent) {
  // A click leaves the keyboard focus where it was in the dialog.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  resize(kSide, kSide);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onClick) onClick();
  });
}

void DialogCloseButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-wide edge inside the widget: 14 by 14 gives a 13 by 13
  // circle.
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(kEdge, 1));
  p.setBrush(isDown() ? kFill.darker(115) : kFill);
  p.drawEllipse(circle);
  if (!hovered_) return;
  p.setPen(QPen(kCross, 1.3, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = circle.center();
  // With kSide 14 this is 2.8, so the cross spans 5.6 each way about the centre.
  const double r = kSide * 0.2;
  p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
  p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void DialogCloseButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void DialogCloseButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}
