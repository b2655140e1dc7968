/*
 * Keeps the stored value apart from the one painted, so an animated change can move the bar while
 * progress() already gives the target. draw() fills the track and then the bar that barRect()
 * works out from the shown value.
 */
#include "View/CustomProgressView.h"

#include <algorithm>
#include <cmath>

#include "View/Theme.h"

CustomProgressView::CustomProgressView(QWidget* parent)
    : View(parent), bgColor_(Theme::standard().gray), progressColor_(Theme::standard().red) {}

void CustomProgressView::setBgColor(const QColor& color) {
  bgColor_ = color;
  update();
}

void CustomProgressView::setProgressColor(const QColor& color) {
  progressColor_ = color;
  update();
}

void CustomProgressView::setCustomHeight(std::optional<double> height) {
  customHeight_ = height;
  update();
}

void CustomProgressView::setProgressValue(double value) {
  // Ends a running animation first, as its next step would overwrite shown_.
  animation_.reset();
  progress_ = value;
  shown_ = value;
  update();
}

void CustomProgressView::setProgress(double value, bool animated) {
  if (value == progress_) return;
  if (!animated) {
    setProgressValue(value);
    return;
  }
  // Starts from the shown value, not the stored one, so a new target given midway continues
  // without a jump.
  vc::kit::AnimationSpec spec{shown_, value, animationDuration_, vc::kit::Curve::easeInEaseOut};
  progress_ = value;
  animation_ = std::make_unique<vc::kit::Animation>(spec, this, [this](double v) {
    shown_ = v;
    update();
  });
}

QRectF CustomProgressView::barRect(const QRectF& bounds, double progress, std::optional<double> customHeight) {
  // NaN is caught first, because std::clamp would pass it on.
  double fraction = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
  double height = std::clamp(customHeight.value_or(bounds.height()), 0.0, bounds.height());
  // In bounds of 200 by 10 at the origin, progress 0.25 and height 4 give a bar 50 wide from y =
  // 6.
  return QRectF(bounds.left(), bounds.bottom() - height, bounds.width() * fraction, height);
}

void CustomProgressView::draw(QPainter& painter) {
  QRectF bounds(rect());
  painter.fillRect(bounds, bgColor_);
  QRectF bar = barRect(bounds, shown_, customHeight_);
  if (!bar.isEmpty()) painter.fillRect(bar, progressColor_);
}
