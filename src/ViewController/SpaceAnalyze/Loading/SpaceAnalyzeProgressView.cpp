/*
 * Paints a track with a segment over it and moves the segment by timer. Each setter stores its
 * value and asks for a repaint, and draw() works from the fields alone. canMoveScale_ is also the
 * mark of the animation's phase: below 1 tick() sweeps, from 1 on it bounces.
 */
#include "ViewController/SpaceAnalyze/Loading/SpaceAnalyzeProgressView.h"

#include <QPainter>
#include <QPainterPath>

#include "Extension/ColorExtension.h"

SpaceAnalyzeProgressView::SpaceAnalyzeProgressView(const Archive& archive, QWidget* parent)
    : vc::kit::View(parent),
      bgColor_(colorWithHex(QString::fromLatin1(kDefaultColorHex))),
      progressColor_(bgColor_),
      customHeight_(archive.customHeight.value_or(archive.frame.height())) {
  setGeometry(archive.frame);
}

void SpaceAnalyzeProgressView::setBgColor(const QColor& color) {
  bgColor_ = color;
  update();
}

void SpaceAnalyzeProgressView::setProgressColor(const QColor& color) {
  progressColor_ = color;
  update();
}

void SpaceAnalyzeProgressView::setCustomHeight(double height) {
  customHeight_ = height;
  update();
}

void SpaceAnalyzeProgressView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void SpaceAnalyzeProgressView::setProgress(double progress) {
  progress_ = progress;
  update();
}

void SpaceAnalyzeProgressView::setCanMoveScale(double scale) {
  canMoveScale_ = scale;
  update();
}

// The interval is handed over here, so a later setAnimationDuration() counts from the next start.
// After stopAnimation() the scale is 1, and a restart bounces without a sweep unless
// setCanMoveScale() lowers it first.
void SpaceAnalyzeProgressView::startAnimation(vc::kit::Scheduler& scheduler) {
  timer_.startRepeating(animationDuration_, this, [this] { tick(); }, scheduler);
}

void SpaceAnalyzeProgressView::stopAnimation() {
  timer_.stop();
  progress_ = 1.0;
  canMoveScale_ = 1.0;
  update();
}

void SpaceAnalyzeProgressView::tick() {
  // The sweep takes about 20 ticks of 0.05, half a second at 25 ms.
  if (canMoveScale_ < 1) {
    progress_ += kSweepStep;
    if (progress_ >= 1) {
      canMoveScale_ = 1.0;
      progress_ = 0;
    }
  } else if (movingRight_) {
    progress_ += kBounceStep;
    // progress_ may pass 1 or 0 by part of a step before it turns; at full width the free travel
    // is 0, so the segment stays in place.
    if (progress_ >= 1) movingRight_ = false;
  } else {
    progress_ -= kBounceStep;
    if (progress_ <= 0) movingRight_ = true;
  }
  update();
}

// In bounds 200 wide, scale 0.33 gives a width of 66 and leaves 134 of travel; progress 0.5 puts
// the left edge at 67.
QRectF SpaceAnalyzeProgressView::segmentRect(const QRectF& bounds, double progress, double scale, double height) {
  const double width = bounds.width() * scale;
  const double x = bounds.left() + (bounds.width() - width) * progress;
  return QRectF(x, bounds.bottom() - height, width, height);
}

void SpaceAnalyzeProgressView::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  QPainterPath track;
  track.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
  painter.fillPath(track, bgColor_);
  QPainterPath segment;
  segment.addRoundedRect(segmentRect(bounds, progress_, canMoveScale_, customHeight_), cornerRadius_, cornerRadius_);
  painter.fillPath(segment, progressColor_);
}
