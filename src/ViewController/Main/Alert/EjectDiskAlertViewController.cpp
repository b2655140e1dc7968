#include "ViewController/Main/Alert/EjectDiskAlertViewController.h"

#include "Extension/FontExtension.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"

EjectDiskAlertViewController::EjectDiskAlertViewController(QWidget* parent)
    : ConfirmSheetViewController(sfProMediumFont(13), parent) {}

void EjectDiskAlertViewController::configure(const EjectDiskAlertParameter& p, Callback callback) {
  buttonActionCallback_ = std::move(callback);
  fill(p.image, p.title, p.descContent, p.yesButtonTitle, p.noButtonTitle);
}

void EjectDiskAlertViewController::buttonClicked(QObject* sender) {
  if (sender == yesButton() || sender == noButton()) clicked(sender == yesButton());
}

void EjectDiskAlertViewController::clicked(bool primary) {
  if (buttonActionCallback_) buttonActionCallback_(primary ? ButtonType::yes : ButtonType::no);
}
