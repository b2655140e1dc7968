// LayerGeometry: the shapes a layer paints, as pure functions of a rectangle
// and some numbers (tested without a window).
//
// Corners are named as a person sees them on screen. Their bits are the
// layer corner-mask bits of the platform's coordinates (y upwards), so
// a mask written as a number means the same corners here.
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

namespace vc::kit {

enum CornerBit : int {
  kCornerBottomLeft = 1,
  kCornerBottomRight = 2,
  kCornerTopLeft = 4,
  kCornerTopRight = 8,
  kAllCorners = 15,
};

struct CornerRadii {
  double topLeft = 0;
  double topRight = 0;
  double bottomRight = 0;
  double bottomLeft = 0;
  bool isZero() const { return topLeft == 0 && topRight == 0 && bottomRight == 0 && bottomLeft == 0; }
  bool operator==(const CornerRadii&) const = default;
};

// `radius` on the corners of `mask`, 0 on the others. A layer's radius is
// limited to half the shorter side, as the layer itself draws it.
CornerRadii cornerRadii(double radius, int mask, QSizeF size);

// A closed path around `r` with each corner rounded by its own radius; a
// radius of 0 leaves its corner square. Radii are used as given (not
// limited), so radii larger than half a side make overlapping arcs.
QPainterPath roundedPath(const QRectF& r, const CornerRadii& radii);

// The ring a border of `width` fills: inside `r`, following its corners.
QPainterPath borderRing(const QRectF& r, const CornerRadii& radii, double width);

// The layer's rotation about the centre of `r`: `rotationX` tilts about the
// horizontal axis seen with the perspective `m34` (0: none), then
// `rotationZ` turns it in the plane. Angles in radians, counter-clockwise
// on screen for positive values, as in the platform's coordinates (y upwards).
QTransform layerTransform(const QRectF& r, double rotationZ, double rotationX, double m34);

}  // namespace vc::kit
