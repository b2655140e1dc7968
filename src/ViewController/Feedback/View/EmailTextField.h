// EmailTextField: the one-line field of the e-mail address. It draws its
// placeholder while empty (in the form's colour and font). A paste puts the
// pasteboard's plain text over the selection and then removes white space
// and newlines at either end of the whole resulting address, as one step
// that undo takes back; the change is told once. The other shortcuts are
// the field's own.
//
// Threads: main thread only.
#pragma once

#include <QLineEdit>

class EmailTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit EmailTextField(QWidget* parent = nullptr);

  QString placeholderText() const { return QLineEdit::placeholderText(); }
  void setPlaceholderText(const QString& text) { QLineEdit::setPlaceholderText(text); }
  // The placeholder's colour and font (the font is the field's too, so the
  // placeholder stands where the typed address will).
  void setPlaceholderAttributes(const QColor& color, const QFont& font);
  QColor placeholderColor() const;

  // The pasteboard's plain text into the field; false when it holds none.
  bool pasteTrimmed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};
