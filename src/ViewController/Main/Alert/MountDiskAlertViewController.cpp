#include "ViewController/Main/Alert/MountDiskAlertViewController.h"

#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Alert/SecureTextField.h"

MountDiskAlertViewController::MountDiskAlertViewController(QWidget* parent)
    : InputAlertViewController(new SecureTextField, parent) {}

void MountDiskAlertViewController::configure(const MountDiskAlertParameter& p, Callback callback) {
  fill(p.image, p.title, p.descContent, p.cancelButtonTitle, p.okButtonTitle, p.namePlaceholder, std::move(callback));
}

SecureTextField* MountDiskAlertViewController::passwordTextField() const {
  return static_cast<SecureTextField*>(field());
}

void MountDiskAlertViewController::setBusy(bool busy) {
  field()->setReadOnly(busy);
  field()->setEnabled(!busy);
  okButton()->setEnabled(!busy);
  cancelButton()->setEnabled(!busy);
}

QString MountDiskAlertViewController::value() const { return field()->text(); }

bool MountDiskAlertViewController::allowsOk() const { return !field()->text().isEmpty(); }
