// The text field cells that place their text at the top, in the middle or
// at the bottom of the field instead of where the platform draws it: they
// shrink the platform's drawing rectangle to the height the text needs and
// move it down by none, half or all of the spare height. Text higher than
// the rectangle is left where the platform puts it, neither moved nor cut.
//
// The path cell does the same for a path shown as text.
//
// Threads: main thread only.
#pragma once

#include "Kit/TextFieldCell.h"

enum class CellVerticalAlignment { top, center, bottom };

// The rectangle of the aligned text: `platformRect` shrunk to
// `contentHeight` and moved by the alignment's share of the spare height;
// unchanged when there is no spare height. x and width never change.
QRectF verticallyAlignedRect(const QRectF& platformRect, double contentHeight, CellVerticalAlignment alignment);

class QxzVerticalAlignedCell : public vc::kit::TextFieldCell {
 public:
  explicit QxzVerticalAlignedCell(CellVerticalAlignment alignment, QString text = {})
      : TextFieldCell(std::move(text)), alignment_(alignment) {}
  QRectF drawingRect(const QRectF& bounds) const override;

 private:
  CellVerticalAlignment alignment_;
};

class QxzVerticalTopTextFieldCell : public QxzVerticalAlignedCell {
 public:
  explicit QxzVerticalTopTextFieldCell(QString text = {})
      : QxzVerticalAlignedCell(CellVerticalAlignment::top, std::move(text)) {}
};

class QxzVerticalCenterTextFieldCell : public QxzVerticalAlignedCell {
 public:
  explicit QxzVerticalCenterTextFieldCell(QString text = {})
      : QxzVerticalAlignedCell(CellVerticalAlignment::center, std::move(text)) {}
};

class QxzVerticalBottomTextFieldCell : public QxzVerticalAlignedCell {
 public:
  explicit QxzVerticalBottomTextFieldCell(QString text = {})
      : QxzVerticalAlignedCell(CellVerticalAlignment::bottom, std::move(text)) {}
};

// A path shown as its text, centred vertically.
class QxzVerticalCenterPathCell : public QxzVerticalAlignedCell {
 public:
  explicit QxzVerticalCenterPathCell(QString path = {})
      : QxzVerticalAlignedCell(CellVerticalAlignment::center, std::move(path)) {}
};
