#include "ViewController/Alert/RenameTextField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include "Extension/StringExtension.h"

RenameTextField::RenameTextField(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setPlaceholderText(QStringLiteral("Placeholder"));
}

void RenameTextField::setPlaceholderAttributes(const QColor& color, const QFont& font) {
  QPalette p = palette();
  p.setColor(QPalette::PlaceholderText, color);
  setPalette(p);
  setFont(font);
  update();
}

void RenameTextField::pasteText(const QString& pasted) {
  const QString current = text();
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
  const QString joined = current.left(start) + pasted + current.mid(start + length);
  // Through the edit history, so Command-Z gives back the text before the paste.
  selectAll();
  insert(trimmingWhitespaces(joined));
}

void RenameTextField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isNull()) {
      pasteText(pasted);
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}
