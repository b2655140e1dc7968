/*
 * Sets up the comment editor and makes its two special changes, the form's replacement and a
 * paste, through a text cursor inside an edit block. QPlainTextEdit::setPlainText would clear the
 * undo history instead.
 */
#include "ViewController/Feedback/View/CommentTextView.h"

#include <QMimeData>
#include <QTextCursor>

#include "Extension/StringExtension.h"

CommentTextView::CommentTextView(QWidget* parent) : QPlainTextEdit(parent) { configureTextView(); }

void CommentTextView::configureTextView() {
  setWordWrapMode(QTextOption::WrapAnywhere);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab leaves the field instead of inserting a tab character.
  setTabChangesFocus(true);
  document()->setDocumentMargin(0);
}

void CommentTextView::setString(const QString& text) {
  QTextCursor all(document());
  all.beginEditBlock();  // a step of its own: undo never merges it with typing
  all.select(QTextCursor::Document);
  all.insertText(text);
  all.endEditBlock();
  setTextCursor(all);
}

bool CommentTextView::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

// Only the pasted text is trimmed, not the comment around it. insertText replaces the selection,
// so pasting nothing but spaces just deletes what was selected.
void CommentTextView::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();  // one step, which one undo takes back
  cursor.insertText(trimmingWhitespaces(source->text()));
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}
