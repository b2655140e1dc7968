// TextFieldCell: the platform's text field cell - what draws a text field's
// text. The platform draws the text from the top of drawingRect(bounds),
// which is the bounds less the cell's padding at the left and right; a
// subclass moves the text by giving another rectangle. cellSize() is what
// the text needs: one line, or the lines it wraps into when `wraps`.
//
// Threads: main thread only (fonts).
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace vc::kit {

class TextFieldCell {
 public:
  static constexpr double kPadding = 2;  // at the left and the right

  TextFieldCell() = default;
  explicit TextFieldCell(QString text) : text(std::move(text)) {}
  virtual ~TextFieldCell() = default;

  QString text;
  QFont font;
  QColor textColor{0x1D, 0x1D, 0x1F};
  Qt::Alignment alignment = Qt::AlignLeft;  // horizontal
  bool wraps = false;

  // Where the text is drawn for `bounds`.
  virtual QRectF drawingRect(const QRectF& bounds) const;
  // The size the text needs within `bounds` (its height never less than
  // one line).
  QSizeF cellSize(const QRectF& bounds) const;
  void draw(QPainter& painter, const QRectF& bounds) const;
};

}  // namespace vc::kit
