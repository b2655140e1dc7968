/*
 * Turns left-button drags on the viewport into scrolling. awakeFromNib() installs the event
 * filter, which feeds each pointer step to handlePan(), and that moves the bounds origin against
 * the step. The press, moves and release of a drag are consumed here and do not reach the
 * viewport.
 */
#include "View/CanGestureScrollView.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

CanGestureScrollView::CanGestureScrollView(QWidget* parent) : vc::kit::ScrollView(parent) {}

void CanGestureScrollView::awakeFromNib() {
  if (panning_) return;
  panning_ = true;
  viewport()->installEventFilter(this);
}

QPoint CanGestureScrollView::pannedOrigin(QPoint origin, QPointF translation, QSize document, QSize clip) {
  auto clampAxis = [](double v, int doc, int clipLength) {
    // The lower bound is applied last, so a document shorter than the clip stays at 0. With
    // document 500, clip 200 and origin 280, a translation of -50 gives 330, cut to 300.
    return int(std::lround(std::max(0.0, std::min(v, double(doc - clipLength)))));
  };
  return {clampAxis(origin.x() - translation.x(), document.width(), clip.width()),
          clampAxis(origin.y() - translation.y(), document.height(), clip.height())};
}

void CanGestureScrollView::handlePan(QPointF translation) {
  if (!widget()) return;
  setBoundsOrigin(pannedOrigin(boundsOrigin(), translation, widget()->size(), viewport()->size()));
}

bool CanGestureScrollView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      dragging_ = true;
      last_ = e->globalPosition();
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      handlePan(e->globalPosition() - last_);
      // handlePan() works from the current origin, so it needs the step since the last move, not
      // the total since the press.
      last_ = e->globalPosition();
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!dragging_) return false;
      dragging_ = false;
      return true;
    default:
      return false;
  }
}
