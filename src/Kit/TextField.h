// TextField: the Kit's read-only text field (a label): a view whose text is
// drawn by its cell (TextFieldCell). A subclass or its owner installs
// another cell to move the text (the vertically aligned cells); the text,
// font, colour and alignment pass to the new cell.
//
// Threads: main thread only.
#pragma once

#include <memory>

#include "Kit/TextFieldCell.h"
#include "Kit/View.h"

namespace vc::kit {

class TextField : public View {
  Q_OBJECT
 public:
  explicit TextField(QWidget* parent = nullptr);
  ~TextField() override;

  const TextFieldCell& cell() const { return *cell_; }
  void setCell(std::unique_ptr<TextFieldCell> cell);

  QString stringValue() const { return cell_->text; }
  void setStringValue(const QString& text);
  QColor textColor() const { return cell_->textColor; }
  void setTextColor(const QColor& color);
  Qt::Alignment alignment() const { return cell_->alignment; }
  void setAlignment(Qt::Alignment alignment);
  bool wraps() const { return cell_->wraps; }
  void setWraps(bool wraps);

  QSize sizeHint() const override;

 protected:
  void draw(QPainter& painter) override;
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<TextFieldCell> cell_;
};

}  // namespace vc::kit
