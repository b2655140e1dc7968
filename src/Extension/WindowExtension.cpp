/*
 * Controls title-bar buttons, background dragging and the showing of top-level windows. The button
 * functions all pass through hideButton(), which compares the request with the set recorded on the
 * window by originalButtons(). Dragging is switched on by a BackgroundMover that is both child and
 * event filter of its window; its presence as a child is the only record that the feature is on.
 * The state therefore lives on the window itself and ends with it.
 */
#include "Extension/WindowExtension.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace {

constexpr const char* kFirstButtons = "vcKitWindowButtons";

// The buttons a window had when first asked, so that showing a button
// never adds one the window did not have.
Qt::WindowFlags originalButtons(QWidget* window) {
  QVariant v = window->property(kFirstButtons);
  if (!v.isValid()) {
    Qt::WindowFlags f = window->windowFlags();
    // A window without explicit hints shows the platform's usual three.
    if (!(f & Qt::CustomizeWindowHint)) {
      f |= Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    }
    v = QVariant::fromValue(int(f & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowMaximizeButtonHint)));
    window->setProperty(kFirstButtons, v);
  }
  return Qt::WindowFlags(v.toInt());
}

void hideButton(QWidget* window, Qt::WindowType button, bool hidden) {
  // This first call to originalButtons() must come before any change of flags, since it records
  // the set that later calls rely on.
  if (!window || !(originalButtons(window) & button)) return;
  Qt::WindowFlags f = window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // Once CustomizeWindowHint is set, only the buttons named in the flags appear, so the usual ones
  // must be added explicitly. This happens only on the first change; doing it again would bring
  // back buttons hidden earlier.
  if (!(window->windowFlags() & Qt::CustomizeWindowHint)) f |= originalButtons(window);
  f.setFlag(button, !hidden);
  // Leaves early when nothing changes, to spare a visible window the hiding and showing again
  // below.
  if (f == window->windowFlags()) return;
  bool visible = window->isVisible();
  window->setWindowFlags(f);  // hides a shown window
  if (visible) window->show();
}

// Drags its window by presses that reach the window itself.
class BackgroundMover : public QObject {
 public:
  explicit BackgroundMover(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("vc.kit.backgroundMover"));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      // Keeps the distance from the frame's corner to the pointer. With the frame at (100, 100)
      // and a press at (130, 110) it is (30, 10); moving to (200, 150) then puts the frame at
      // (170, 140).
      grab_ = e->globalPosition().toPoint() - window_->frameGeometry().topLeft();
      // The window system is asked to do the move first; the mouse-move branch takes over only
      // when there is no window handle or the request is refused.
      dragging_ = !(window_->windowHandle() && window_->windowHandle()->startSystemMove());
      return true;
    }
    if (event->type() == QEvent::MouseMove && dragging_) {
      window_->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grab_);
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) dragging_ = false;
    return false;
  }

 private:
  QWidget* window_;
  QPoint grab_;
  bool dragging_ = false;
};

BackgroundMover* moverOf(const QWidget* window) {
  return window->findChild<BackgroundMover*>(QStringLiteral("vc.kit.backgroundMover"), Qt::FindDirectChildrenOnly);
}

}  // namespace

void hideZoomButton(QWidget* window, bool hidden) { hideButton(window, Qt::WindowMaximizeButtonHint, hidden); }
void hideCloseButton(QWidget* window, bool hidden) { hideButton(window, Qt::WindowCloseButtonHint, hidden); }
void hideMiniaturizeButton(QWidget* window, bool hidden) {
  hideButton(window, Qt::WindowMinimizeButtonHint, hidden);
}

void hideAllButton(QWidget* window, bool hidden) {
  hideZoomButton(window, hidden);
  hideCloseButton(window, hidden);
  hideMiniaturizeButton(window, hidden);
}

void canMovable(QWidget* window, bool movable) {
  BackgroundMover* mover = moverOf(window);
  if (movable && !mover) {
    window->installEventFilter(new BackgroundMover(window));
  } else if (!movable && mover) {
    // Destroying the mover also takes it off the window's event filters.
    delete mover;
  }
}

bool isMovableByBackground(const QWidget* window) { return moverOf(window) != nullptr; }

bool isPointInTitleBar(const QRect& contentLayout, int contentHeight, QPointF point) {
  // A content view 628 high with a layout height of 600 has a strip of 28, and a point at y 10
  // within its width is inside.
  int stripHeight = contentHeight - contentLayout.height();
  if (stripHeight <= 0) return false;
  QRectF strip(contentLayout.x(), 0, contentLayout.width(), stripHeight);
  return strip.contains(point);
}

void show(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

void showAtCenter(QWidget* window) {
  if (!window) return;
  show(window);
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  // The frame is centred, title bar included, because move() places the frame's corner and not the
  // content's.
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void show(QWidget* window, QPoint topLeft, QSize size) {
  if (!window) return;
  window->resize(size);
  window->move(topLeft);
  window->show();
  window->raise();
}

void closeWindow(QWidget* window) {
  if (window) window->close();
}
