/*
 * Maps the two buttons of the shared confirmation sheet to sure and cancel and passes each click
 * to the closure given to configure.
 */
#include "ViewController/Alert/AlertViewController.h"

#include "Extension/FontExtension.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"

AlertViewController::AlertViewController(QWidget* parent) : ConfirmSheetViewController(sfProFont(13), parent) {}

void AlertViewController::configure(const AlertParameter& p, Callback callback) {
  buttonActionCallback_ = std::move(callback);
  fill(p.image, p.title, p.descContent, p.sureButtonTitle, p.cancelButtonTitle);
}

void AlertViewController::buttonClicked(QObject* sender) {
  if (sender == sureButton() || sender == cancelButton()) clicked(sender == sureButton());
}

// Both real clicks and buttonClicked end here; without a closure the click does nothing.
void AlertViewController::clicked(bool primary) {
  if (buttonActionCallback_) buttonActionCallback_(primary ? ButtonType::sure : ButtonType::cancel);
}
