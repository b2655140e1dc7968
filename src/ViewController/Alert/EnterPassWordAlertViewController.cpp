/*
 * Turns the generic input sheet into a password sheet by giving it a secure field and answering
 * its questions about the value and the OK button from that field's raw text.
 */
#include "ViewController/Alert/EnterPassWordAlertViewController.h"

#include "Extension/Localize.h"
#include "ViewController/Main/Alert/SecureTextField.h"

EnterPassWordAlertViewController::EnterPassWordAlertViewController(QWidget* parent)
    : InputAlertViewController(new SecureTextField, parent) {
  field()->setPlaceholderText(localize("Password"));
}

void EnterPassWordAlertViewController::configure(const EnterPassWordAlertParameter& p, Callback callback) {
  fill(p.image, p.title, p.descContent, p.cancelButtonTitle, p.okButtonTitle, p.passwordPlaceholder,
       std::move(callback));
}

SecureTextField* EnterPassWordAlertViewController::passwordTextField() const {
  // The cast holds because the constructor hands the base a SecureTextField as its field.
  return static_cast<SecureTextField*>(field());
}

QString EnterPassWordAlertViewController::value() const { return field()->text(); }

bool EnterPassWordAlertViewController::allowsOk() const { return !field()->text().isEmpty(); }
