// RenameTextField: the one-line field in which a volume's name is typed (the
// rename and the format sheets). A paste replaces the selection and the
// whole result is stripped of white space and line breaks at both ends; the
// edit shortcuts and undo are the line edit's own. Every change, a paste
// included, emits textChanged, so the sheet re-checks its button rule.
//
// Threads: main thread only.
#pragma once

#include <QLineEdit>

class RenameTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit RenameTextField(QWidget* parent = nullptr);

  void setPlaceholderAttributes(const QColor& color, const QFont& font);
  // The paste of `pasted` over the selection, as Command-V does it.
  void pasteText(const QString& pasted);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
