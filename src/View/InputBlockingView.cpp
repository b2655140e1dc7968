/*
 * Blocks keyboard input with an event filter on the whole application, installed only while the
 * overlay is shown. A second filter, on the view it covers, keeps the overlay's size in step. Both
 * arrive in eventFilter, which drops a key, shortcut or composed input when blocksKeysFor finds
 * that its receiver lies under the overlay. showEvent and hideEvent switch the application filter,
 * so addOver and removeFromSuperview need only show and hide.
 */
#include "View/InputBlockingView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

InputBlockingView::InputBlockingView(QWidget* parent) : vc::kit::View(parent) {}

// When the base destructor hides the widget, this class's hideEvent can no longer run, so the
// filter is taken off here.
InputBlockingView::~InputBlockingView() { shield(false); }

void InputBlockingView::addOver(QWidget* superview) {
  if (superview_) superview_->removeEventFilter(this);
  superview_ = superview;
  // Changing the parent hides a widget, hence the show() at the end.
  setParent(superview);
  setGeometry(superview->rect());
  superview->installEventFilter(this);
  raise();
  show();
}

void InputBlockingView::removeFromSuperview() {
  if (superview_) superview_->removeEventFilter(this);
  superview_ = nullptr;
  hide();
  setParent(nullptr);
}

void InputBlockingView::shield(bool on) {
  // Keeps installs and removals paired when show or hide events repeat.
  if (on == shielding_) return;
  shielding_ = on;
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

void InputBlockingView::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  shield(true);
}

void InputBlockingView::hideEvent(QHideEvent* event) {
  shield(false);
  vc::kit::View::hideEvent(event);
}

void InputBlockingView::enterEvent(QEnterEvent* event) { event->accept(); }
void InputBlockingView::leaveEvent(QEvent* event) { event->accept(); }

bool InputBlockingView::liesUnder(const QWidget* widget) const {
  const QWidget* base = parentWidget();
  // Dialogs and other separate windows keep their keys.
  if (!base || !widget || widget->window() != window()) return false;
  if (widget == base) return true;
  // The child of `base` that holds `widget` must be stacked below the
  // overlay and meet its area.
  const QWidget* branch = widget;
  while (branch && branch->parentWidget() != base) branch = branch->parentWidget();
  // Null means that the widget is not inside the base; the overlay and its own children are never
  // blocked.
  if (!branch || branch == this) return false;
  const QObjectList& stack = base->children();
  // Qt lists child widgets from bottom to top: with the overlay at index 3, a branch at 1 is below
  // it and one at 4 is above.
  if (stack.indexOf(branch) > stack.indexOf(this)) return false;
  QRect area(widget->mapTo(base, QPoint(0, 0)), widget->size());
  return area.intersects(geometry());
}

bool InputBlockingView::blocksKeysFor(const QObject* receiver) const {
  if (!isVisible() || !parentWidget()) return false;
  if (auto* shortcut = qobject_cast<const QShortcut*>(receiver)) {
    // A shortcut has no area of its own, so its parent widget stands for it.
    return liesUnder(qobject_cast<const QWidget*>(shortcut->parent()));
  }
  return receiver->isWidgetType() && liesUnder(static_cast<const QWidget*>(receiver));
}

bool InputBlockingView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == superview_ && event->type() == QEvent::Resize) {
    setGeometry(superview_->rect());
    return false;
  }
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;
      return blocksKeysFor(watched);
    }
    case QEvent::Shortcut:
    case QEvent::InputMethod:
      return blocksKeysFor(watched);
    default:
      return false;
  }
}
