#include "ViewController/Alert/RenameDiskAlertViewController.h"

#include "Extension/StringExtension.h"
#include "ViewController/Alert/RenameTextField.h"

RenameDiskAlertViewController::RenameDiskAlertViewController(QWidget* parent)
    : InputAlertViewController(new RenameTextField, parent) {}

void RenameDiskAlertViewController::configure(const RenameDiskAlertParameter& p, Callback callback) {
  fill(p.image, p.title, p.descContent, p.cancelButtonTitle, p.okButtonTitle, p.namePlaceholder, std::move(callback));
}

RenameTextField* RenameDiskAlertViewController::renameTextField() const {
  return static_cast<RenameTextField*>(field());
}

QString RenameDiskAlertViewController::value() const { return trimmingWhitespaces(field()->text()); }

bool RenameDiskAlertViewController::allowsOk() const { return !value().isEmpty(); }
