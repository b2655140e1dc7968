// The two text fields of the credential entry: PasteSecureTextField shows the
// text masked, PasswordTextField in clear (the show-password button picks
// one). Select all and paste work as in any field. A credential never leaves
// either field except to its owner: no copy, cut or drag, no context menu,
// and no undo history that would keep earlier states of it in memory.
//
// Threads: main thread only.
#pragma once

#include <QLineEdit>

class CredentialTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit CredentialTextField(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static bool isBlockedShortcut(const QKeyEvent* event);
};

class PasswordTextField : public CredentialTextField {
  Q_OBJECT
 public:
  explicit PasswordTextField(QWidget* parent = nullptr) : CredentialTextField(parent) {}
};

class PasteSecureTextField : public CredentialTextField {
  Q_OBJECT
 public:
  explicit PasteSecureTextField(QWidget* parent = nullptr);
};
