// CustomProgressView: the determinate bar of the long-running screens. The
// owner sets a value from 0 to 1 and the bar fills that share of the track
// from the left, `customHeight` high along the bottom edge (the whole height
// until the owner sets it). Values are stored as given; a value outside 0-1
// draws as an empty or a full bar. Corners, where wanted, come from the
// owner rounding the view's layer.
//
// Threads: main thread only. Owners hop to the main thread before setting
// progress.
#pragma once

#include <memory>
#include <optional>

#include "Kit/Animation.h"
#include "Kit/View.h"

class CustomProgressView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr vc::kit::Ms kAnimationDuration{25};

  explicit CustomProgressView(QWidget* parent = nullptr);

  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color);
  QColor progressColor() const { return progressColor_; }
  void setProgressColor(const QColor& color);
  // Absent: the view's height.
  std::optional<double> customHeight() const { return customHeight_; }
  void setCustomHeight(std::optional<double> height);
  vc::kit::Ms animationDuration() const { return animationDuration_; }
  void setAnimationDuration(vc::kit::Ms duration) { animationDuration_ = duration; }

  double progress() const { return progress_; }
  // Stores the value (no test of equality) and redraws.
  void setProgressValue(double value);
  // Does nothing when `value` equals the progress. Animated, the bar moves
  // to it over animationDuration (ease in and out); the stored value is
  // the new one at once.
  void setProgress(double value, bool animated = false);
  // The value the bar shows now (differs from progress() while animating).
  double shownProgress() const { return shown_; }

  // The bar for `progress` in `bounds`: from the left edge, along the
  // bottom, its width limited to the track (none for a value at or below 0,
  // or not a number).
  static QRectF barRect(const QRectF& bounds, double progress, std::optional<double> customHeight);

 protected:
  void draw(QPainter& painter) override;

 private:
  QColor bgColor_;
  QColor progressColor_;
  std::optional<double> customHeight_;
  vc::kit::Ms animationDuration_ = kAnimationDuration;
  double progress_ = 0;
  double shown_ = 0;
  std::unique_ptr<vc::kit::Animation> animation_;
};
