/*
 * Paints a rounded track and, over it, a rounded segment placed by a progress value and sized by a
 * scale. While the timer runs, each tick moves the progress one step, turns round at the ends and
 * asks for a repaint; drawing just reads the fields. Stopping sets progress and scale to 1, which
 * makes the segment cover the track's width.
 */
#include "View/DiskFormatProgressView.h"

#include <QPainterPath>

#include <algorithm>

#include "View/Theme.h"

DiskFormatProgressView::DiskFormatProgressView(QWidget* parent)
    : View(parent),
      bgColor_(Theme::standard().formatProgressTrack),
      progressColor_(Theme::standard().formatProgressTrack) {}

void DiskFormatProgressView::setBgColor(const QColor& color) {
  bgColor_ = color;
  update();
}
void DiskFormatProgressView::setProgressColor(const QColor& color) {
  progressColor_ = color;
  update();
}
void DiskFormatProgressView::setCustomHeight(std::optional<double> height) {
  customHeight_ = height;
  update();
}
void DiskFormatProgressView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}
void DiskFormatProgressView::setCanMoveScale(double scale) {
  canMoveScale_ = scale;
  update();
}
void DiskFormatProgressView::setProgress(double value) {
  progress_ = value;
  update();
}

void DiskFormatProgressView::startAnimation() {
  // The interval is read here, so a new animation duration counts from the next start.
  timer_.startRepeating(animationDuration_, this, [this] { tick(); });
}

void DiskFormatProgressView::stopAnimation() {
  timer_.stop();
  progress_ = 1;
  canMoveScale_ = 1;
  update();
}

void DiskFormatProgressView::tick() {
  // A fixed step, not clamped: the segment turns a hair past each end.
  if (movingRight_) {
    progress_ += kStep;
    if (progress_ >= 1) movingRight_ = false;
  } else {
    progress_ -= kStep;
    if (progress_ <= 0) movingRight_ = true;
  }
  update();
}

QRectF DiskFormatProgressView::segmentRect(const QRectF& bounds, double progress, double moveScale,
                                           std::optional<double> customHeight) {
  double width = bounds.width() * moveScale;
  // For a track 200 wide and a scale of 0.33 the segment is 66 wide and its left edge has 134 to
  // travel, so progress 0.5 puts it at 67.
  double travel = bounds.width() - width;
  // A custom height taller than the bounds is cut to them, and a lower bar rests on the bottom
  // edge.
  double height = std::clamp(customHeight.value_or(bounds.height()), 0.0, bounds.height());
  return QRectF(bounds.left() + travel * progress, bounds.bottom() - height, width, height);
}

void DiskFormatProgressView::draw(QPainter& painter) {
  QRectF bounds(rect());
  if (bounds.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(bgColor_);
  painter.drawRoundedRect(bounds, cornerRadius_, cornerRadius_);
  painter.setBrush(progressColor_);
  painter.drawRoundedRect(segmentRect(bounds, progress_, canMoveScale_, customHeight_), cornerRadius_,
                          cornerRadius_);
}
