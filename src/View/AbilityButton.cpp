#include "View/AbilityButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Kit/Bundle.h"

AbilityButton::AbilityButton(QWidget* parent) : vc::kit::Button(parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void AbilityButton::setCustomTitle(const std::optional<QString>& title) {
  customTitle_ = title;
  update();
}

void AbilityButton::setState(bool on) {
  if (state_ == on) return;
  state_ = on;
  update();
}

void AbilityButton::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.fillPath(shape, state_ ? highlightBackgroundColor : normalBackgroundColor);
  double x = leftSpace;
  if (imageName) {
    const QSizeF size = imageSize.value_or(QSizeF(20, 20));
    const QImage picture = vc::kit::Bundle::main().image(*imageName, size.toSize());
    const QRectF where(x, (height() - size.height()) / 2.0, size.width(), size.height());
    if (!picture.isNull()) painter.drawImage(where, picture);
    x += size.width() + betweenSpace;
  }
  if (customTitle_) {
    const QFont f = titleFont.value_or(font());
    painter.setFont(f);
    painter.setPen(titleColor.value_or(QColor(0x1D, 0x1D, 0x1F)));
    const QRectF textRect(x, 0, std::max(0.0, width() - x - 4), height());
    const QString shown = QFontMetricsF(f).elidedText(*customTitle_, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
  }
}

void AbilityButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void AbilityButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) performClick();
}
