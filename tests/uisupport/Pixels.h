// Pixels of a widget as it paints itself (its children included, no window
// background), for the tests that sample a colour or a size.
#pragma once

#include <QImage>
#include <QWidget>

namespace vctest {

inline QImage renderWidget(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (w.graphicsEffect() && w.parentWidget()) {
    // A widget with an effect (a shadow) is drawn by its parent.
    w.parentWidget()->render(&image, QPoint(), QRegion(w.geometry()), QWidget::DrawChildren);
  } else {
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The colour at `p`, as "#RRGGBB" (or "#AARRGGBB" when not opaque), for
// readable failures.
inline QString colorAt(const QImage& image, QPoint p) {
  QColor c = image.pixelColor(p);
  return c.alpha() == 255 ? c.name(QColor::HexRgb).toUpper() : c.name(QColor::HexArgb).toUpper();
}

}  // namespace vctest
