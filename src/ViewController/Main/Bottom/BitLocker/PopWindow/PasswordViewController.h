// PasswordViewController: the credential entry of the BitLocker pop-up
// pages. A masked and a plain text field lie on one another, and the eye
// button at the right picks the one shown (off: masked, on: plain); the
// shown field has the focus. `stringValue` is the entry's text as the
// edited field shows it after each edit: as typed in password mode; in
// recovery-key mode regrouped after every edit into blocks of six
// characters joined by "-" (textSpacing), so a full 48-digit key reads as
// 55 characters. The other field takes the text when the eye switches.
//
// The mode is fixed when the view is built (bRecoveryKey before the first
// view()). clear() empties both fields and the text; the pop-up calls it
// when it closes, so no credential stays in a field.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "Kit/View.h"

class PasteSecureTextField;
class PasswordTextField;
class PasswordEyeButton;
class QLineEdit;

class PasswordViewController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kHeight = 28;
  static constexpr int kInset = 7;
  static constexpr int kButtonSide = 20;
  static constexpr int kGroupSize = 6;

  explicit PasswordViewController(QObject* parent = nullptr);
  ~PasswordViewController() override;

  bool bRecoveryKey = false;

  // Built on first use; the owner places it and owns it from then on.
  vc::kit::View* view();
  const QString& stringValue() const { return stringValue_; }

  PasteSecureTextField* passwordSecureTextField() const { return secure_; }
  PasswordTextField* passwordTextField() const { return plain_; }
  PasswordEyeButton* passwordImageButton() const { return eye_; }

  void passwordImageButtonAction();
  void showPassword();
  void currentBecomeFirstResponder();
  void clear();

  // The grouping of recovery-key mode: every "-" removed, then a "-" before
  // each block of six user-perceived characters after the first. Other
  // characters are kept and counted.
  static QString textSpacing(const QString& text, bool needSpace = true);

 signals:
  void stringValueChanged(const QString& value);

 private:
  void viewDidLoad();
  void layout();
  void controlTextDidChange(QLineEdit* field);

  QPointer<vc::kit::View> view_;
  PasteSecureTextField* secure_ = nullptr;
  PasswordTextField* plain_ = nullptr;
  PasswordEyeButton* eye_ = nullptr;
  bool needSpace_ = false;  // the mode the view was built in
  QString stringValue_;
};
