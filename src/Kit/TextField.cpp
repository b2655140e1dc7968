#include "Kit/TextField.h"

#include <QEvent>

namespace vc::kit {

TextField::TextField(QWidget* parent) : View(parent), cell_(std::make_unique<TextFieldCell>()) {
  cell_->font = font();
}

TextField::~TextField() = default;

void TextField::setCell(std::unique_ptr<TextFieldCell> cell) {
  if (!cell) cell = std::make_unique<TextFieldCell>();
  cell->text = cell_->text;
  cell->font = cell_->font;
  cell->textColor = cell_->textColor;
  cell->alignment = cell_->alignment;
  cell->wraps = cell_->wraps;
  cell_ = std::move(cell);
  update();
}

void TextField::setStringValue(const QString& text) {
  cell_->text = text;
  updateGeometry();
  update();
}

void TextField::setTextColor(const QColor& color) {
  cell_->textColor = color;
  update();
}

void TextField::setAlignment(Qt::Alignment alignment) {
  cell_->alignment = alignment;
  update();
}

void TextField::setWraps(bool wraps) {
  cell_->wraps = wraps;
  updateGeometry();
  update();
}

QSize TextField::sizeHint() const { return cell_->cellSize(QRectF(rect())).toSize(); }

void TextField::draw(QPainter& painter) { cell_->draw(painter, QRectF(rect())); }

void TextField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    cell_->font = font();
    updateGeometry();
  }
  View::changeEvent(event);
}

}  // namespace vc::kit
