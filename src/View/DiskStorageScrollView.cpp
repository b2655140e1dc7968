/*
 * Holds a wide document in a scroll area without frame or background and turns wheel events into
 * sideways movement. Each wheel event goes to the base class first, then may move the origin, show
 * the scroller and restart the countdown to its fade-out. The scheduler keys that countdown by
 * scroller and selector, so the same pair serves to set and to cancel it.
 */
#include "View/DiskStorageScrollView.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "View/Theme.h"

namespace {
constexpr double kEighthsPerNotch = 120;  // a wheel's notch, in eighths of a degree
}

DiskStorageScrollView::DiskStorageScrollView(QWidget* parent) : ScrollView(parent) {
  setupScrollView();
  scrollToTop();
}

void DiskStorageScrollView::setupScrollView() {
  setBorderType(BorderType::none);
  setBackgroundColor(Theme::standard().clear);
  setDrawsBackground(false);
  setScrollerStyle(ScrollerStyle::overlay);
  setHasVerticalScroller(false);
  setHasHorizontalScroller(false);
  setWidgetResizable(false);
  scroller_ = new TransparentScroller(Qt::Horizontal);
  setHorizontalScroller(scroller_);
}

void DiskStorageScrollView::setDocumentView(QWidget* view) {
  setWidget(view);
  if (view) {
    // The document grows to fill the viewport but is never shrunk, so a larger one stays
    // scrollable.
    QSize visible = viewport()->size();
    view->resize(std::max(view->width(), visible.width()), std::max(view->height(), visible.height()));
  }
  scrollToTop();
}

void DiskStorageScrollView::scrollToTop() {
  if (widget()) setBoundsOrigin(QPoint(0, 0));
}

int DiskStorageScrollView::wheelOrigin(int x, double notches, int maxX) {
  // One notch up takes x from 12 to 7; from 3 it would reach -2 and stops at 0. A negative maxX
  // counts as 0, since std::clamp needs its upper limit at or above the lower.
  double moved = double(x) - kPointsPerNotch * notches;
  return int(std::lround(std::clamp(moved, 0.0, double(std::max(0, maxX)))));
}

void DiskStorageScrollView::wheelEvent(QWheelEvent* event) {
  ScrollView::wheelEvent(event);
  vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared();
  scheduler.cancelPerforms(scroller_, TransparentScroller::kFadeOutSelector);
  bool precise = !event->pixelDelta().isNull();
  QPoint angle = event->angleDelta();
  // A device that reports pixel distances, or a turn with a sideways part, is left to the base
  // class's scrolling.
  if (!precise && angle.x() == 0 && angle.y() != 0) {
    // A plain wheel turned up or down moves the strip sideways.
    int x = wheelOrigin(boundsOrigin().x(), angle.y() / kEighthsPerNotch, horizontalScrollBar()->maximum());
    setBoundsOrigin(QPoint(x, boundsOrigin().y()));
    setHasHorizontalScroller(true);
    event->accept();
  } else if (precise) {
    setHasHorizontalScroller(true);
  }
  if (!scroller_) return;
  scroller_->showScroller(true);
  // One fade-out, 1.5 s after this turn (moving the strip may have set one).
  scheduler.cancelPerforms(scroller_, TransparentScroller::kFadeOutSelector);
  // The fade runs later, so it holds a weak pointer in case the scroller has been deleted by then.
  QPointer<TransparentScroller> s = scroller_;
  scheduler.perform(scroller_, TransparentScroller::kFadeOutSelector, kFadeOutDelay, [s] {
    if (s) s->fadeOutAnimation();
  });
}
