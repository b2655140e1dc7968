#include "View/QxzVerticalAlignedCells.h"

QRectF verticallyAlignedRect(const QRectF& platformRect, double contentHeight, CellVerticalAlignment alignment) {
  double spare = platformRect.height() - contentHeight;
  if (spare <= 0) return platformRect;
  QRectF r = platformRect;
  r.setHeight(contentHeight);
  switch (alignment) {
    case CellVerticalAlignment::top:
      break;
    case CellVerticalAlignment::center:
      r.translate(0, spare / 2);
      break;
    case CellVerticalAlignment::bottom:
      r.translate(0, spare);
      break;
  }
  return r;
}

QRectF QxzVerticalAlignedCell::drawingRect(const QRectF& bounds) const {
  return verticallyAlignedRect(TextFieldCell::drawingRect(bounds), cellSize(bounds).height(), alignment_);
}
