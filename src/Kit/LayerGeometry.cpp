#include "Kit/LayerGeometry.h"

#include <algorithm>
#include <cmath>

namespace vc::kit {

CornerRadii cornerRadii(double radius, int mask, QSizeF size) {
  double r = std::clamp(radius, 0.0, std::max(0.0, std::min(size.width(), size.height()) / 2));
  return {mask & kCornerTopLeft ? r : 0, mask & kCornerTopRight ? r : 0, mask & kCornerBottomRight ? r : 0,
          mask & kCornerBottomLeft ? r : 0};
}

QPainterPath roundedPath(const QRectF& r, const CornerRadii& c) {
  QPainterPath p;
  // Clockwise on screen from the top-left corner's end on the top edge.
  p.moveTo(r.left() + c.topLeft, r.top());
  p.lineTo(r.right() - c.topRight, r.top());
  if (c.topRight > 0) p.arcTo(r.right() - 2 * c.topRight, r.top(), 2 * c.topRight, 2 * c.topRight, 90, -90);
  p.lineTo(r.right(), r.bottom() - c.bottomRight);
  if (c.bottomRight > 0)
    p.arcTo(r.right() - 2 * c.bottomRight, r.bottom() - 2 * c.bottomRight, 2 * c.bottomRight, 2 * c.bottomRight, 0,
            -90);
  p.lineTo(r.left() + c.bottomLeft, r.bottom());
  if (c.bottomLeft > 0)
    p.arcTo(r.left(), r.bottom() - 2 * c.bottomLeft, 2 * c.bottomLeft, 2 * c.bottomLeft, 270, -90);
  p.lineTo(r.left(), r.top() + c.topLeft);
  if (c.topLeft > 0) p.arcTo(r.left(), r.top(), 2 * c.topLeft, 2 * c.topLeft, 180, -90);
  p.closeSubpath();
  return p;
}

QPainterPath borderRing(const QRectF& r, const CornerRadii& c, double width) {
  // Filled rather than stroked: a stroke one pixel wide leaves its corners
  // a quarter short.
  auto in = [width](double radius) { return std::max(0.0, radius - width); };
  QPainterPath ring = roundedPath(r, c);
  QRectF inner = r.adjusted(width, width, -width, -width);
  if (inner.isValid()) {
    ring.addPath(roundedPath(inner, {in(c.topLeft), in(c.topRight), in(c.bottomRight), in(c.bottomLeft)}));
  }
  ring.setFillRule(Qt::OddEvenFill);
  return ring;
}

QTransform layerTransform(const QRectF& r, double rotationZ, double rotationX, double m34) {
  QTransform t;
  if (rotationZ == 0 && rotationX == 0) return t;
  QPointF c = r.center();
  t.translate(c.x(), c.y());
  constexpr double kDegrees = 180.0 / M_PI;
  if (rotationX != 0) {
    // A tilt about the horizontal axis seen with the perspective m34: the
    // height shrinks by the cosine, and the edge that comes nearer grows.
    QTransform tilt(1, 0, 0, 0, std::cos(rotationX), -m34 * std::sin(rotationX), 0, 0, 1);
    t = tilt * t;
  }
  // Qt turns clockwise on screen for positive angles (y grows downwards).
  if (rotationZ != 0) t.rotate(-rotationZ * kDegrees);
  t.translate(-c.x(), -c.y());
  return t;
}

}  // namespace vc::kit
