#include "ViewController/Main/Bottom/BitLocker/PopWindow/CredentialTextFields.h"

#include <QKeyEvent>

CredentialTextField::CredentialTextField(QWidget* parent) : QLineEdit(parent) {
  setDragEnabled(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
}

bool CredentialTextField::isBlockedShortcut(const QKeyEvent* event) {
  return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
         event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
}

bool CredentialTextField::event(QEvent* event) {
  // Take these keys from any menu shortcut, so they end in keyPressEvent.
  if (event->type() == QEvent::ShortcutOverride && isBlockedShortcut(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QLineEdit::event(event);
}

void CredentialTextField::keyPressEvent(QKeyEvent* event) {
  if (isBlockedShortcut(event)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

PasteSecureTextField::PasteSecureTextField(QWidget* parent) : CredentialTextField(parent) {
  setEchoMode(QLineEdit::Password);
}
