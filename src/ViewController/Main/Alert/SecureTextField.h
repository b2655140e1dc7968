// SecureTextField: the password field of the sheets. Its text is shown
// masked and never leaves the field except through text() to the sheet that
// owns it: it cannot be copied, cut or dragged out, there is no context
// menu, and it keeps no undo history (no earlier state of a password stays
// in memory to be undone back to). A pasted text goes in unchanged: a
// password is never trimmed or otherwise altered. The field empties itself
// when it is hidden, so closing its sheet leaves no password behind.
//
// The placeholder shows while the field is empty, in its own colour.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>

class SecureTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit SecureTextField(QWidget* parent = nullptr);

  QColor placeholderColor() const;
  // The placeholder's colour and font (the field's font).
  void setPlaceholderAttributes(const QColor& color, const QFont& font);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  static bool isBlockedShortcut(const QKeyEvent* event);
  void dropHistory();
};
