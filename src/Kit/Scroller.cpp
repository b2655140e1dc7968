#include "Kit/Scroller.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vc::kit {

namespace {
const QColor kKnobColor(0, 0, 0, 128);
const QColor kSlotColor(0xFA, 0xFA, 0xFA);
const QColor kSlotEdgeColor(0xE8, 0xE8, 0xE8);
}  // namespace

Scroller::Scroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

double Scroller::floatValue() const {
  int span = maximum() - minimum();
  return span <= 0 ? 0.0 : double(value() - minimum()) / span;
}

void Scroller::setFloatValue(double value) {
  value = std::clamp(value, 0.0, 1.0);
  setValue(minimum() + int(std::lround(value * (maximum() - minimum()))));
}

QRectF Scroller::knobRect(const QRectF& bounds, Qt::Orientation orientation, int minimum, int maximum,
                          int pageStep, int value) {
  int span = maximum - minimum;
  if (span <= 0) return {};
  bool vertical = orientation == Qt::Vertical;
  QRectF track = bounds.adjusted(kKnobInset, kKnobInset, -kKnobInset, -kKnobInset);
  double length = vertical ? track.height() : track.width();
  double page = std::max(1, pageStep);
  double knob = std::clamp(length * page / (span + page), std::min(kMinimumKnobLength, length), length);
  double start = (length - knob) * double(std::clamp(value, minimum, maximum) - minimum) / span;
  return vertical ? QRectF(track.left(), track.top() + start, track.width(), knob)
                  : QRectF(track.left() + start, track.top(), knob, track.height());
}

QRectF Scroller::knobRect() const {
  return knobRect(rect(), orientation(), minimum(), maximum(), pageStep(), value());
}

QSize Scroller::sizeHint() const {
  int w = int(std::ceil(scrollerWidth()));
  return orientation() == Qt::Vertical ? QSize(w, 100) : QSize(100, w);
}

void Scroller::drawKnobSlot(QPainter& painter, const QRectF& slot, bool) {
  painter.fillRect(slot, kSlotColor);
  painter.setPen(kSlotEdgeColor);
  if (orientation() == Qt::Vertical) {
    painter.drawLine(slot.topLeft(), slot.bottomLeft());
  } else {
    painter.drawLine(slot.topLeft(), slot.topRight());
  }
}

void Scroller::drawKnob(QPainter& painter) {
  QRectF knob = knobRect();
  if (knob.isEmpty()) return;
  double thickness = orientation() == Qt::Vertical ? knob.width() : knob.height();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kKnobColor);
  painter.drawRoundedRect(knob, thickness / 2, thickness / 2);
}

void Scroller::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawKnobSlot(painter, rect(), false);
  drawKnob(painter);
}

int Scroller::valueAt(double knobStart) const {
  QRectF track = QRectF(rect()).adjusted(kKnobInset, kKnobInset, -kKnobInset, -kKnobInset);
  QRectF knob = knobRect();
  double length = orientation() == Qt::Vertical ? track.height() - knob.height() : track.width() - knob.width();
  if (length <= 0) return value();
  double offset = knobStart - along(track.topLeft());
  return minimum() + int(std::lround(std::clamp(offset / length, 0.0, 1.0) * (maximum() - minimum())));
}

void Scroller::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  QRectF knob = knobRect();
  QPointF p = event->position();
  if (knob.contains(p)) {
    grab_ = along(p) - along(knob.topLeft());
    setSliderDown(true);
  } else if (!knob.isEmpty()) {
    triggerAction(along(p) < along(knob.topLeft()) ? SliderPageStepSub : SliderPageStepAdd);
  }
  event->accept();
}

void Scroller::mouseMoveEvent(QMouseEvent* event) {
  if (grab_ < 0) {
    event->ignore();
    return;
  }
  setSliderPosition(valueAt(along(event->position()) - grab_));
  event->accept();
}

void Scroller::mouseReleaseEvent(QMouseEvent* event) {
  if (grab_ >= 0) {
    grab_ = -1;
    setSliderDown(false);
  }
  event->accept();
}

}  // namespace vc::kit
