/*
 * Shows separate scrollers in place of the scroll area's own bars, which stay hidden but still
 * hold the range and position. Changes in a bar flow to its scroller through mirror() and the
 * value signal, and a scroller's value flows back to the bar. Settings, resizes and range changes
 * end in layoutScrollers(), which decides what is visible, reserves room in the legacy style and
 * places both scrollers.
 */
#include "Kit/ScrollView.h"

#include <QEvent>

#include <cmath>

#include "Kit/Scroller.h"

namespace vc::kit {

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
    QScrollBar* bar = o == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, o] {
      // Mirrored here as well as in the layout, because layoutScrollers() returns at once when a
      // layout is already under way.
      mirror(o);
      layoutScrollers();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, o](int v) {
      // The scroller is looked up at each signal, so a replacement needs no new connection from
      // the bar.
      QScrollBar* shown = o == Qt::Vertical ? vertical_ : horizontal_;
      if (shown) shown->setValue(v);
    });
  }
  setVerticalScroller(nullptr);
  // Both slots are filled only now, so this call makes the first layout. Within the constructor
  // willLayoutScrollers() and scrollerThickness() resolve to this class, not to a subclass's
  // overrides.
  setHorizontalScroller(nullptr);
  applyBackground();
}

void ScrollView::setScrollerStyle(ScrollerStyle style) {
  style_ = style;
  layoutScrollers();
}

void ScrollView::install(QPointer<QScrollBar>& slot, QScrollBar* scroller, Qt::Orientation orientation) {
  delete slot.data();
  if (!scroller) scroller = new Scroller(orientation);
  scroller->setOrientation(orientation);
  scroller->setParent(this);
  // The slot is set before mirror() and layoutScrollers(), which reach the scroller through it.
  slot = scroller;
  QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  connect(scroller, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
  mirror(orientation);
  layoutScrollers();
}

void ScrollView::setVerticalScroller(QScrollBar* scroller) { install(vertical_, scroller, Qt::Vertical); }
void ScrollView::setHorizontalScroller(QScrollBar* scroller) { install(horizontal_, scroller, Qt::Horizontal); }

void ScrollView::setHasVerticalScroller(bool has) {
  hasVertical_ = has;
  layoutScrollers();
}

void ScrollView::setHasHorizontalScroller(bool has) {
  hasHorizontal_ = has;
  layoutScrollers();
}

ScrollView::BorderType ScrollView::borderType() const {
  // Every shape but NoFrame counts as a line, including the styled panel a scroll area starts
  // with.
  return frameShape() == QFrame::NoFrame ? BorderType::none : BorderType::line;
}

void ScrollView::setBorderType(BorderType type) {
  setFrameShape(type == BorderType::none ? QFrame::NoFrame : QFrame::Box);
}

void ScrollView::setDrawsBackground(bool draws) {
  drawsBackground_ = draws;
  applyBackground();
}

void ScrollView::setBackgroundColor(const QColor& color) {
  background_ = color;
  applyBackground();
}

void ScrollView::applyBackground() {
  QPalette p = viewport()->palette();
  // The colour is stored even while the background is not drawn, so switching drawing on again
  // needs only the fill flag.
  p.setColor(QPalette::Window, background_);
  viewport()->setPalette(p);
  viewport()->setAutoFillBackground(drawsBackground_);
  setAutoFillBackground(false);
}

QPoint ScrollView::boundsOrigin() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

void ScrollView::setBoundsOrigin(QPoint origin) {
  horizontalScrollBar()->setValue(origin.x());
  verticalScrollBar()->setValue(origin.y());
}

int ScrollView::thickness(const QScrollBar* scroller) {
  // `scroller` must not be null. A width of 15.5 rounds to 16.
  if (auto* s = qobject_cast<const Scroller*>(scroller)) return int(std::lround(s->scrollerWidth()));
  return scroller->orientation() == Qt::Vertical ? scroller->sizeHint().width() : scroller->sizeHint().height();
}

int ScrollView::scrollerThickness(Qt::Orientation orientation) const {
  return thickness(orientation == Qt::Vertical ? vertical_ : horizontal_);
}

void ScrollView::mirror(Qt::Orientation orientation) {
  QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  QScrollBar* shown = orientation == Qt::Vertical ? vertical_ : horizontal_;
  if (!shown) return;
  shown->setPageStep(bar->pageStep());
  shown->setSingleStep(bar->singleStep());
  // Range before value, or the value would be clamped to the old range.
  shown->setRange(bar->minimum(), bar->maximum());
  shown->setValue(bar->value());
}

bool ScrollView::needs(Qt::Orientation orientation) const {
  bool has = orientation == Qt::Vertical ? hasVertical_ : hasHorizontal_;
  const QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
  // Content 500 high in a viewport of 300 gives the range 0 to 200 and needs a scroller; content
  // of 250 gives 0 to 0 and does not.
  return has && bar->maximum() > bar->minimum();
}

void ScrollView::layoutScrollers() {
  // Setting the margins resizes the viewport, which calls resizeEvent() and so this method again;
  // the flag cuts that short. Until the constructor has installed both scrollers there is nothing
  // to lay out.
  if (layingOut_ || !vertical_ || !horizontal_) return;
  layingOut_ = true;
  willLayoutScrollers();
  bool v = needs(Qt::Vertical);
  bool h = needs(Qt::Horizontal);
  // A scroller not needed counts as 0 thick, so it takes no margin and the other one runs the full
  // length.
  int vw = v ? scrollerThickness(Qt::Vertical) : 0;
  int hh = h ? scrollerThickness(Qt::Horizontal) : 0;
  if (style_ == ScrollerStyle::legacy) {
    setViewportMargins(0, 0, vw, hh);
  } else {
    setViewportMargins(0, 0, 0, 0);
  }
  QRect area = contentsRect();
  // In a 400 by 300 area with both 12 thick, the vertical one sits at x = 388 and is 288 high, the
  // horizontal one at y = 288 and is 388 wide, leaving the corner free.
  vertical_->setGeometry(area.right() + 1 - vw, area.top(), vw, area.height() - hh);
  horizontal_->setGeometry(area.left(), area.bottom() + 1 - hh, area.width() - vw, hh);
  vertical_->setVisible(v);
  horizontal_->setVisible(h);
  vertical_->raise();
  horizontal_->raise();
  // The new margins may have changed the page step, which a bar does not announce by a signal, so
  // both are copied once more.
  mirror(Qt::Vertical);
  mirror(Qt::Horizontal);
  layingOut_ = false;
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  layoutScrollers();
}

bool ScrollView::event(QEvent* event) {
  // The base class goes first: it brings the bars' ranges up to date with the content, and the
  // layout reads them.
  bool handled = QScrollArea::event(event);
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) layoutScrollers();
  return handled;
}

}  // namespace vc::kit
