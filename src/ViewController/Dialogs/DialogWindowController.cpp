#include "ViewController/Dialogs/DialogWindowController.h"

#include <QCloseEvent>

#include "Extension/WindowExtension.h"

DialogWindowController::DialogWindowController(Kind kind, Level level, ContentViewController* content, bool delegate)
    : QWidget(nullptr, Qt::Window), kind_(kind), level_(level), content_(content) {
  content_->setParent(this);
  content_->move(0, 0);
  connect(content_, &ContentViewController::preferredContentSizeChanged, this,
          &DialogWindowController::takeContentSize);
  takeContentSize(content_->preferredContentSize());
  if (delegate) delegate_ = content_;
  windowDidLoad();
}

void DialogWindowController::windowDidLoad() {
  setWindowFlag(Qt::WindowStaysOnTopHint, level_ == Level::floating);
  if (kind_ == Kind::closable) {
    hideZoomButton(this, true);
    hideMiniaturizeButton(this, true);
  } else {
    hideAllButton(this, true);
  }
  canMovable(this, true);
  if (kind_ != Kind::closable) delegate_ = nullptr;
}

void DialogWindowController::takeContentSize(QSize size) {
  if (size.isEmpty()) return;
  setFixedSize(size);
  content_->resize(size);
}

void DialogWindowController::showAtCenter() { ::showAtCenter(this); }

void DialogWindowController::closeFromCode() {
  if (askingDelegate_) {
    // Asked from inside a close already under way: that close goes ahead.
    delegateClosed_ = true;
    return;
  }
  closingFromCode_ = true;
  close();
  closingFromCode_ = false;
}

void DialogWindowController::closeEvent(QCloseEvent* event) {
  if (delegate_ && !closingFromCode_) {
    // The delegate closes the window itself when it agrees.
    askingDelegate_ = true;
    delegateClosed_ = false;
    delegate_->windowShouldClose();
    askingDelegate_ = false;
    if (!delegateClosed_) {
      event->ignore();
      return;
    }
  }
  emit windowWillClose();
  content_->windowWillClose();
  QWidget::closeEvent(event);
}
