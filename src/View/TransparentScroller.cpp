/*
 * Drives a single opacity value that paintEvent applies to the knob. Value changes and pointer
 * events either start a fade towards 0 or 1 or set the opacity at once, and fade_ holds the one
 * current fade. The delayed fade-out is a separate scheduler entry, found again by this object and
 * its selector name.
 */
#include "View/TransparentScroller.h"

#include <QPainter>

#include "Kit/Scheduler.h"

TransparentScroller::TransparentScroller(Qt::Orientation orientation, QWidget* parent)
    : vc::kit::Scroller(orientation, parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
}

void TransparentScroller::setAlpha(double alpha) {
  alpha_ = alpha;
  update();
}

void TransparentScroller::animateAlpha(double to, vc::kit::Ms duration) {
  vc::kit::AnimationSpec spec;
  // Starting from the present opacity lets a fade that interrupts another continue without a jump.
  spec.from = alpha_;
  spec.to = to;
  spec.duration = duration;
  fade_ = std::make_unique<vc::kit::Animation>(spec, this, [this](double a) { setAlpha(a); });
}

void TransparentScroller::showScroller(bool show) {
  fade_.reset();
  setAlpha(show ? 1.0 : 0.0);
}

void TransparentScroller::fadeOutAnimation() { animateAlpha(0.0, kFadeOutDuration); }

void TransparentScroller::setFloatValue(double value) {
  int before = this->value();
  vc::kit::Scroller::setFloatValue(value);
  // The base reports a slider change only when the integer value differs, so setting the same
  // value again is handled here to show the scroller once more.
  if (this->value() == before) valueWasSet();  // otherwise sliderChange did
}

void TransparentScroller::sliderChange(SliderChange change) {
  vc::kit::Scroller::sliderChange(change);
  if (change == SliderValueChange) valueWasSet();
}

void TransparentScroller::valueWasSet() {
  animateAlpha(1.0, kValueDuration);
  auto& scheduler = vc::kit::Scheduler::shared();
  // Cancelling first leaves one pending fade-out during continuous scrolling, timed from the
  // latest value.
  scheduler.cancelPerforms(this, kFadeOutSelector);
  scheduler.perform(this, kFadeOutSelector, kFadeOutDelay, [this] { fadeOutAnimation(); });
}

void TransparentScroller::enterEvent(QEnterEvent* event) {
  vc::kit::Scroller::enterEvent(event);
  animateAlpha(1.0, kEnterDuration);
  vc::kit::Scheduler::shared().cancelPerforms(this, kFadeOutSelector);
}

void TransparentScroller::leaveEvent(QEvent* event) {
  vc::kit::Scroller::leaveEvent(event);
  fadeOutAnimation();
}

void TransparentScroller::mouseMoveEvent(QMouseEvent* event) {
  vc::kit::Scroller::mouseMoveEvent(event);
  // A fade left running would overwrite the full opacity at its next step.
  fade_.reset();
  setAlpha(1.0);
}

void TransparentScroller::drawKnobSlot(QPainter&, const QRectF&, bool) {}

void TransparentScroller::paintEvent(QPaintEvent*) {
  // Nothing is drawn at zero, but the widget stays in place, so the pointer can still bring it
  // back.
  if (alpha_ <= 0) return;
  QPainter painter(this);
  painter.setOpacity(alpha_);
  drawKnobSlot(painter, rect(), false);
  drawKnob(painter);
  drawKnob(painter);
}
