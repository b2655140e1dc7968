// FormatDiskPasswordAlertViewController: the password (typed twice) and the
// optional hint of a volume about to be formatted encrypted. Choose is
// enabled while the password is not empty and the verification is exactly
// the same; passwords are taken as typed, never trimmed. Both buttons hand
// the password and the hint (stripped at both ends) to the closure; the
// verification never leaves the sheet. The sheet keeps no copy: the fields
// are read at the click and emptied when the sheet closes. Its texts are
// looked up again whenever the interface language changes.
//
// Threads: main thread only.
#pragma once

#include <QString>

#include <functional>

#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetViewController.h"

class QLabel;
class QPlainTextEdit;
class SecureTextField;

class FormatDiskPasswordAlertViewController : public SheetViewController {
  Q_OBJECT
 public:
  enum class ButtonType { cancel = 0, choose = 1 };
  using Callback = std::function<void(ButtonType, const QString& password, const QString& hint)>;
  static constexpr int kSheetWidth = 400;
  static constexpr int kSheetHeight = 363;

  explicit FormatDiskPasswordAlertViewController(QWidget* parent = nullptr);

  void configure(Callback callback);
  void buttonClicked(QObject* sender);
  void controlTextDidChange();
  // Sets every text of the sheet in the interface language.
  void changeTextDisplay();

  SecureTextField* passwordValueLabel() const { return password_; }
  SecureTextField* verifyValueLabel() const { return verify_; }
  QPlainTextEdit* hintTextView() const { return hint_; }
  QLabel* passwordTitleLabel() const { return passwordTitle_; }
  QLabel* verifyTitleLabel() const { return verifyTitle_; }
  QLabel* hintTitleLabel() const { return hintTitle_; }
  BorderButton* cancellButton() const { return cancel_; }
  HighLightButton* chooseButton() const { return choose_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* plate(QWidget* content, int height);
  Callback buttonActionCallback_;
  SecureTextField* password_;
  SecureTextField* verify_;
  QPlainTextEdit* hint_;
  BorderButton* cancel_;
  HighLightButton* choose_;
  QLabel* passwordTitle_;
  QLabel* verifyTitle_;
  QLabel* hintTitle_;
  vc::ObserverToken languageToken_;
};
