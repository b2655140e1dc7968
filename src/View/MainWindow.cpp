/*
 * Builds a frameless window from stacked children: the content at the bottom, a title-bar area
 * over it and, when corners are cut smoothly, a corner cutter on top. Layout and corner work hang
 * on event(), which repeats them after the base class has handled a show, resize or state change.
 * Corners are made either by the cutter, which needs a translucent window, or by a window mask;
 * applyCorners chooses again at each pass. Presses that reach the window itself within the top
 * strip start a drag.
 */
#include "View/MainWindow.h"

#include <algorithm>
#include <cmath>

#include <QBitmap>
#include <QChildEvent>
#include <QEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include "Kit/Compositor.h"
#include "View/SystemControlButton.h"

namespace {

// The order matches the values of ButtonKind, which index both this table and the button array.
const char* const kImageStem[] = {"icon_system_close", "icon_system_minimize", "icon_system_zoom"};

// Lies over the whole window and clears what the content painted outside
// the rounded rectangle; it takes no input and paints only its corners.
class CornerCutter : public QWidget {
 public:
  CornerCutter(QWidget* window, double radius) : QWidget(window), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void follow(QSize size) {
    setGeometry(QRect(QPoint(0, 0), size));
    // Rounded up so that the squares hold the whole curve: radius 7.5 gives 8. In a window of 100
    // by 80 they then start at x 0 or 92 and y 0 or 72.
    const int r = int(std::ceil(radius_));
    QRegion corners;
    for (QPoint at : {QPoint(0, 0), QPoint(size.width() - r, 0), QPoint(0, size.height() - r),
                      QPoint(size.width() - r, size.height() - r)})
      corners += QRect(at, QSize(r, r));
    // Limits the cutter to the four squares, so the middle of the window is not painted again for
    // it.
    setMask(corners);
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // This mode erases what is already painted in proportion to the source's opacity; the black
    // colour never shows. Antialiased edge pixels are erased in part, which makes the curve
    // smooth.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(outside.subtracted(inside), Qt::black);
  }

 private:
  double radius_;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  titleBar_ = new QWidget(this);
  titleBar_->setObjectName(QStringLiteral("titleBar"));
  // Comes after the title bar is made, so that setContentView can raise it over the new view.
  setContentView(new QWidget);
  for (int i = 0; i < 3; ++i) {
    auto kind = ButtonKind(i);
    auto* b = new SystemControlButton(titleBar_);
    QString stem = QLatin1String(kImageStem[i]);
    b->setImageNames(stem + QLatin1String("_normal"), stem + QLatin1String("_hover"),
                     stem + QLatin1String("_pressed"), stem + QLatin1String("_disable"));
    b->resize(b->sizeHint());
    // The kind is captured by value because the loop variable is gone when a click comes.
    b->onClick = [this, kind] { act(kind); };
    buttons_[std::size_t(i)] = b;
  }
  layoutTitleBarButtons();
}

void MainWindow::setContentView(QWidget* view) {
  // The previous view is destroyed with its children. The QPointer is null if it was already
  // destroyed elsewhere, and deleting null does nothing.
  delete content_.data();
  content_ = view;
  if (!view) return;
  view->setParent(this);
  view->setGeometry(rect());
  view->show();
  // A newly parented child lands on top of its siblings, so the parts above the content are raised
  // again, the cutter last.
  if (titleBar_) titleBar_->raise();
  if (menuBar_) menuBar_->raise();
  if (cornerCutter_) cornerCutter_->raise();
}

void MainWindow::setMenuBar(QMenuBar* bar) {
  if (menuBar_ == bar) return;
  // The old bar is released, not deleted, and only if it still belongs to this window; another
  // parent may have taken it since.
  if (menuBar_ && menuBar_->parent() == this) menuBar_->setParent(nullptr);
  menuBar_ = bar;
  if (!bar) return;
  bar->setParent(this);
  bar->raise();
  bar->show();
  layoutTitleBarButtons();
}

void MainWindow::setMenuBarOrigin(QPoint origin) {
  menuBarOrigin_ = origin;
  layoutTitleBarButtons();
}

SystemControlButton* MainWindow::standardWindowButton(ButtonKind kind) const { return buttons_[std::size_t(kind)]; }

void MainWindow::setCornerRadius(double radius, std::function<bool()> compositorRunning) {
  cornerRadius_ = radius;
  // Kept beyond this call, because applyCorners asks it again later.
  compositorRunning_ = compositorRunning ? std::move(compositorRunning) : std::function<bool()>(vc::kit::compositorRunning);
  delete cornerCutter_;
  cornerCutter_ = nullptr;
  // A clear background is chosen when the window is made: only before then.
  if (radius > 0 && !testAttribute(Qt::WA_WState_Created) && compositorRunning_()) {
    setAttribute(Qt::WA_TranslucentBackground);
    cornerCutter_ = new CornerCutter(this, radius);
    cornerCutter_->show();
    // Covers the children present now; those added later are picked up by ChildAdded in event().
    for (QObject* child : children()) watchStacking(child);
  }
  applyCorners();
}

QRegion MainWindow::roundedShape(QSize size, double radius) {
  // A bitmap has one bit per pixel, and the bits set to color1 become the region, so this shape
  // has hard edges.
  QBitmap shape(size);
  shape.fill(Qt::color0);
  QPainter p(&shape);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::color1);
  p.drawRoundedRect(QRect(QPoint(0, 0), size), radius, radius);
  // The painter must finish before the bitmap is read.
  p.end();
  return QRegion(shape);
}

void MainWindow::applyCorners() {
  if (cornerRadius_ <= 0 || size().isEmpty()) {
    // Going back to radius 0 removes an earlier mask; an empty size leaves the mask alone until a
    // real size arrives.
    if (cornerRadius_ <= 0 && !mask().isEmpty()) clearMask();
    return;
  }
  if (cornerCutter_) static_cast<CornerCutter*>(cornerCutter_)->follow(size());
  // Having a cutter is not enough: if the compositor has stopped since, the mask takes over, and
  // it is cleared again once the compositor is back.
  if (cornerCutter_ && compositorRunning_()) {
    if (!mask().isEmpty()) clearMask();
  } else {
    setMask(roundedShape(size(), cornerRadius_));
  }
}

void MainWindow::paintEvent(QPaintEvent*) {
  // A clear window shows through wherever the content paints nothing: the
  // window's own ground lies under it (the corner cutter clears the corners).
  if (testAttribute(Qt::WA_TranslucentBackground)) QPainter(this).fillRect(rect(), palette().window());
}

// Gives (18, 18) for close, (36, 18) for miniaturize and (54, 18) for zoom.
QPoint MainWindow::buttonOrigin(ButtonKind kind) { return {kButtonInset + int(kind) * kButtonStep, kButtonInset}; }

bool MainWindow::allows(ButtonKind kind) const {
  Qt::WindowFlags f = windowFlags();
  // Without this flag the single button hints are not consulted and all three buttons are allowed.
  if (!(f & Qt::CustomizeWindowHint)) return true;
  switch (kind) {
    case ButtonKind::close:
      return f.testFlag(Qt::WindowCloseButtonHint);
    case ButtonKind::miniaturize:
      return f.testFlag(Qt::WindowMinimizeButtonHint);
    case ButtonKind::zoom:
      return f.testFlag(Qt::WindowMaximizeButtonHint);
  }
  return true;
}

void MainWindow::layoutTitleBarButtons() {
  titleBar_->setGeometry(0, 0, width(), kTitleBarHeight);
  titleBar_->raise();
  if (cornerCutter_) cornerCutter_->raise();
  if (content_) content_->setGeometry(rect());
  if (menuBar_) {
    // Keeps the bar within the title-bar height: with an origin at y 12, it is at most 38 high.
    const int height = std::min(menuBar_->sizeHint().height(), kTitleBarHeight - menuBarOrigin_.y());
    menuBar_->setGeometry(QRect(menuBarOrigin_, QSize(menuBar_->sizeHint().width(), height)));
  }
  QRegion shown;
  for (int i = 0; i < 3; ++i) {
    SystemControlButton* b = buttons_[std::size_t(i)];
    b->move(buttonOrigin(ButtonKind(i)));
    b->setVisible(allows(ButtonKind(i)));
    // Asks relative to the title bar, since plain visibility would be false for every button while
    // the bar or window is hidden, and the bar could then never come back.
    if (b->isVisibleTo(titleBar_)) shown += b->geometry();
  }
  // The area takes its buttons' clicks only; an empty mask would be none.
  titleBar_->setVisible(!shown.isEmpty());
  if (!shown.isEmpty()) titleBar_->setMask(shown);
}

void MainWindow::act(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::close:
      close();
      break;
    case ButtonKind::miniaturize:
      showMinimized();
      break;
    case ButtonKind::zoom:
      isMaximized() ? showNormal() : showMaximized();
      break;
  }
}

bool MainWindow::event(QEvent* event) {
  bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
      layoutTitleBarButtons();
      // A layout request changes neither the window's size nor its state, so the corners stand.
      if (event->type() != QEvent::LayoutRequest) applyCorners();
      break;
    case QEvent::ChildAdded:
      // The child may still be under construction here, so watchStacking relies only on its being
      // a QObject, or a widget if it says so.
      if (cornerCutter_) watchStacking(static_cast<QChildEvent*>(event)->child());
      break;
    default:
      break;
  }
  return handled;
}

void MainWindow::watchStacking(QObject* child) {
  // The cutter is left out, so raising it does not call the filter again.
  if (!child->isWidgetType() || child == cornerCutter_) return;
  // Installing the same filter twice on one object does not make it run twice.
  child->installEventFilter(this);
  cornerCutter_->raise();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A part raised over the corner cutter (a sheet's backdrop, an overlay)
  // would paint the clear corners again: the cutter stays on top.
  if (event->type() == QEvent::ZOrderChange && cornerCutter_ && watched != cornerCutter_ && watched->parent() == this)
    cornerCutter_->raise();
  return QWidget::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || event->position().y() >= kTitleBarHeight) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The platform moves the window where it can; otherwise we follow the pointer.
  dragging_ = !(windowHandle() && windowHandle()->startSystemMove());
  // Holds the pointer's offset from the frame's corner: a window at (100, 100) pressed at (150,
  // 120) gives (50, 20).
  dragGrab_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  event->accept();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  // Continuing that example, a pointer at (160, 125) puts the window at (110, 105), so the grabbed
  // point stays under the pointer.
  move(event->globalPosition().toPoint() - dragGrab_);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}
