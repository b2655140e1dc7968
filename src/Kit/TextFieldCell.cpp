#include "Kit/TextFieldCell.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vc::kit {

QRectF TextFieldCell::drawingRect(const QRectF& bounds) const {
  return bounds.adjusted(kPadding, 0, -kPadding, 0);
}

QSizeF TextFieldCell::cellSize(const QRectF& bounds) const {
  QFontMetricsF fm(font);
  double width = fm.horizontalAdvance(text) + 2 * kPadding;
  double height = fm.height();
  if (wraps) {
    double lineWidth = std::max(1.0, bounds.width() - 2 * kPadding);
    QRectF r = fm.boundingRect(QRectF(0, 0, lineWidth, 1e6), Qt::TextWordWrap, text);
    height = std::max(height, r.height());
    width = std::min(width, bounds.width());
  }
  return {std::ceil(width), std::ceil(height)};
}

void TextFieldCell::draw(QPainter& painter, const QRectF& bounds) const {
  QRectF r = drawingRect(bounds);
  painter.save();
  painter.setFont(font);
  painter.setPen(textColor);
  painter.setClipRect(bounds, Qt::IntersectClip);
  int flags = int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | (wraps ? Qt::TextWordWrap : 0);
  painter.drawText(r, flags, text);
  painter.restore();
}

}  // namespace vc::kit
