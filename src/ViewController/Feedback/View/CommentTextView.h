// CommentTextView: the multi-line field of the feedback comment. A paste
// inserts the pasteboard's plain text without its leading and trailing
// white space and newlines, over the selection, as one step that one undo
// takes back (redo puts it again); the other editing shortcuts (select all,
// copy, cut, undo, redo) are the field's own while it has the focus. Lines
// break at any character. Every change is told through textChanged(); the
// 500-character limit, the counter and the placeholder are the form's.
//
// Threads: main thread only.
#pragma once

#include <QPlainTextEdit>

class CommentTextView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CommentTextView(QWidget* parent = nullptr);

  QString string() const { return toPlainText(); }
  // Replaces the whole text (the form's cut to the limit), the caret at the end.
  void setString(const QString& text);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;

 private:
  void configureTextView();
};
