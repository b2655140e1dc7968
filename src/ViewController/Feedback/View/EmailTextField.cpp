/*
 * Gives a line edit a trimming paste. The paste shortcut and the context menu's paste entry both
 * lead to pasteTrimmed, which works out the complete new text first and then inserts it as one
 * edit.
 */
#include "ViewController/Feedback/View/EmailTextField.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <memory>

#include "Extension/StringExtension.h"

EmailTextField::EmailTextField(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setPlaceholderAttributes(Qt::black, font());
}

void EmailTextField::setPlaceholderAttributes(const QColor& color, const QFont& font) {
  QPalette p = palette();
  p.setColor(QPalette::PlaceholderText, color);
  setPalette(p);
  setFont(font);
  update();
}

QColor EmailTextField::placeholderColor() const { return palette().color(QPalette::PlaceholderText); }

bool EmailTextField::pasteTrimmed() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return false;
  const QString current = text();
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int length = hasSelectedText() ? int(selectedText().size()) : 0;
  const QString result = trimmingWhitespaces(current.left(start) + data->text() + current.mid(start + length));
  // Still true, since the paste was handled; false would make keyPressEvent run the standard paste
  // as well.
  if (result == current) return true;
  // One edit: select everything and put the result in its place.
  selectAll();
  // insert replaces the selection and can be undone, whereas setText would clear the undo history.
  insert(result);
  return true;
}

void EmailTextField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && pasteTrimmed()) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void EmailTextField::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste")) {
      // Cuts the entry's standard paste, which would otherwise run besides the trimming one.
      action->disconnect();
      connect(action, &QAction::triggered, this, [this] { pasteTrimmed(); });
    }
  }
  menu->exec(event->globalPos());
}
