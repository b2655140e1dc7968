#include "ViewController/Main/Alert/SecureTextField.h"

#include <QKeyEvent>
#include <QSignalBlocker>

SecureTextField::SecureTextField(QWidget* parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setPlaceholderText(QStringLiteral("Placeholder"));
  connect(this, &QLineEdit::textEdited, this, [this] { dropHistory(); });
}

QColor SecureTextField::placeholderColor() const { return palette().color(QPalette::PlaceholderText); }

void SecureTextField::setPlaceholderAttributes(const QColor& color, const QFont& font) {
  QPalette p = palette();
  p.setColor(QPalette::PlaceholderText, color);
  setPalette(p);
  setFont(font);
  update();
}

bool SecureTextField::isBlockedShortcut(const QKeyEvent* event) {
  return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
         event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
}

bool SecureTextField::event(QEvent* event) {
  // Take these keys from any menu shortcut, so they reach keyPressEvent and end there.
  if (event->type() == QEvent::ShortcutOverride && isBlockedShortcut(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void SecureTextField::keyPressEvent(QKeyEvent* event) {
  if (isBlockedShortcut(event)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void SecureTextField::hideEvent(QHideEvent* event) {
  // Quietly: the sheet around the field may be going away.
  const QSignalBlocker blocker(this);
  setText(QString());  // setText also empties the edit history
  QLineEdit::hideEvent(event);
}

// Setting the text anew empties the history that every edit adds to.
void SecureTextField::dropHistory() {
  if (!isUndoAvailable() && !isRedoAvailable()) return;
  const int cursor = cursorPosition();
  const QSignalBlocker blocker(this);
  setText(text());
  setCursorPosition(cursor);
}
