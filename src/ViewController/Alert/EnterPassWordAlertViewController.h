// EnterPassWordAlertViewController: the generic password sheet. OK is
// enabled while the field holds any text; both buttons report the password
// exactly as typed - a password is never trimmed or changed.
//
// Threads: main thread only.
#pragma once

#include "ViewController/Alert/InputAlertViewController.h"

class SecureTextField;

struct EnterPassWordAlertParameter {
  QImage image;
  QString title;
  QString descContent;
  QString cancelButtonTitle;
  QString okButtonTitle;
  QString passwordPlaceholder;
};

class EnterPassWordAlertViewController : public InputAlertViewController {
  Q_OBJECT
 public:
  explicit EnterPassWordAlertViewController(QWidget* parent = nullptr);
  void configure(const EnterPassWordAlertParameter& parameter, Callback callback);
  SecureTextField* passwordTextField() const;

 protected:
  QString value() const override;
  bool allowsOk() const override;
};
