/*
 * Links a dialog's content with the window around it. Size changes travel outwards as a signal,
 * close requests go through closeWindow(), and Qt's show and hide events become the appearance
 * hooks.
 */
#include "ViewController/Dialogs/ContentViewController.h"

#include <QShortcut>

#include "Shared/InterfaceLanguage.h"
#include "View/SystemControlButton.h"
#include "ViewController/Dialogs/DialogWindowController.h"

ContentViewController::ContentViewController(QWidget* parent) : vc::kit::View(parent) {}

ContentViewController::~ContentViewController() = default;

void ContentViewController::setPreferredContentSize(QSize size) {
  // An unchanged size emits nothing, so the window is not laid out again.
  if (size == preferredContentSize_) return;
  preferredContentSize_ = size;
  resize(size);
  emit preferredContentSizeChanged(size);
}

bool ContentViewController::windowShouldClose() {
  // During a title-bar close this reaches closeFromCode() while the dialog is asking its delegate,
  // which only marks the close as agreed. The dialog goes by that mark, not by the returned value,
  // so an override that refuses must not call closeWindow().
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

void ContentViewController::setCloseControl(SystemControlButton* control, std::function<void()> close) {
  closeControl_ = control;
  if (!control) return;
  // The click and Escape share this action; the QPointer guards against a control deleted before
  // the shortcut, and a disabled control blocks both.
  auto run = [control = QPointer<SystemControlButton>(control), close = std::move(close)] {
    if (control && control->isEnabled() && close) close();
  };
  control->onClick = run;
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape counts only while the focus is in this view or one of its children.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, run);
  control->raise();
}

bool ContentViewController::event(QEvent* event) {
  // Parts added later lie above earlier ones: the close control goes back on top.
  if (closeControl_ && (event->type() == QEvent::Show || event->type() == QEvent::ChildAdded))
    closeControl_->raise();
  return vc::kit::View::event(event);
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
