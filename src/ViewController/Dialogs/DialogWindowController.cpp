#include "ViewController/Dialogs/DialogWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QShortcut>

#include "Extension/Localize.h"
#include "Extension/WindowExtension.h"
#include "View/MainWindow.h"
#include "View/SystemCloseButton.h"
#include "ViewController/Alert/SheetViewController.h"

DialogWindowController::DialogWindowController(Kind kind, Level level, ContentViewController* content, bool delegate,
                                               const char* title)
    : QWidget(nullptr, Qt::Window), kind_(kind), level_(level), content_(content), title_(title) {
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
  if (kind_ == Kind::closable) addTitleBar();
}

namespace {

// A hairline round the frameless window, above the content and taking no
// input, so the window stands apart from a white window behind it.
class WindowFrameLine : public QWidget {
 public:
  explicit WindowFrameLine(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QColor(QString::fromLatin1(SheetViewController::kFrameHex)));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

}  // namespace

void DialogWindowController::addTitleBar() {
  frameLine_ = new WindowFrameLine(this);
  // Not through setWindowFlags: with the button hints set, Qt would take the
  // frameless hint back off.
  overrideWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  closeButton_ = new SystemCloseButton(this);
  closeButton_->resize(closeButton_->sizeHint());
  closeButton_->onClick = [this] { close(); };
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (closeButton_->isVisible()) close();
  });
  placeTitleBar();
}

void DialogWindowController::placeTitleBar() {
  if (!closeButton_) return;
  const Qt::WindowFlags f = windowFlags();
  closeButton_->setVisible(!(f & Qt::CustomizeWindowHint) || f.testFlag(Qt::WindowCloseButtonHint));
  closeButton_->move(MainWindow::buttonOrigin(MainWindow::ButtonKind::close));
  frameLine_->setGeometry(rect());
  frameLine_->raise();
  closeButton_->raise();
}

bool DialogWindowController::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (title_) setWindowTitle(localize(title_));
      placeTitleBar();
      break;
    case QEvent::ChildAdded:
    case QEvent::Resize:
      placeTitleBar();
      break;
    default:
      break;
  }
  return QWidget::event(event);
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
  if (event->isAccepted() && isActiveWindow()) handFocusToMainWindow();
}

void DialogWindowController::handFocusToMainWindow() {
  // Where no window manager hands the focus on, the keys (Ctrl+Q, the
  // menus' keys) would reach no window once this one is gone.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != this && w->isVisible() && qobject_cast<MainWindow*>(w)) {
      w->activateWindow();
      return;
    }
  }
}
