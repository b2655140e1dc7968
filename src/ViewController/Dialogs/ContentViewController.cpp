#include "ViewController/Dialogs/ContentViewController.h"

#include "Shared/InterfaceLanguage.h"
#include "ViewController/Dialogs/DialogWindowController.h"

ContentViewController::ContentViewController(QWidget* parent) : vc::kit::View(parent) {}

ContentViewController::~ContentViewController() = default;

void ContentViewController::setPreferredContentSize(QSize size) {
  if (size == preferredContentSize_) return;
  preferredContentSize_ = size;
  resize(size);
  emit preferredContentSizeChanged(size);
}

bool ContentViewController::windowShouldClose() {
  closeWindow();
  return true;
}

void ContentViewController::closeWindow() {
  QWidget* w = window();
  if (w == this) return;  // not in a window
  if (auto* dialog = qobject_cast<DialogWindowController*>(w)) {
    dialog->closeFromCode();
  } else {
    w->close();
  }
}

void ContentViewController::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  viewWillAppear();
}

void ContentViewController::hideEvent(QHideEvent* event) {
  vc::kit::View::hideEvent(event);
  viewWillDisappear();
}

void ContentViewController::observeLanguageChanges() {
  languageToken_ = InterfaceLanguage::observeChanges(this, [this] { changeTextDisplay(); });
}

void ContentViewController::stopObservingLanguageChanges() { languageToken_.reset(); }
