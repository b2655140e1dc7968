// DiskFormatProgressView: the indeterminate bar of the format sheet. While
// it runs, a segment `canMoveScale` of the track wide slides from one end to
// the other and back, a fixed 0.025 of the travel per tick of a repeating
// timer (every 25 ms: one second end to end); stopped, it shows the whole
// track filled, the finished state.
//
// Threads: main thread only.
#pragma once

#include <optional>

#include "Kit/Scheduler.h"
#include "Kit/View.h"

class DiskFormatProgressView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr double kStep = 0.025;
  static constexpr vc::kit::Ms kTick{25};
  static constexpr double kDefaultMoveScale = 0.33;

  explicit DiskFormatProgressView(QWidget* parent = nullptr);

  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color);
  QColor progressColor() const { return progressColor_; }
  void setProgressColor(const QColor& color);
  std::optional<double> customHeight() const { return customHeight_; }  // absent: the view's height
  void setCustomHeight(std::optional<double> height);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double canMoveScale() const { return canMoveScale_; }
  void setCanMoveScale(double scale);
  vc::kit::Ms animationDuration() const { return animationDuration_; }
  void setAnimationDuration(vc::kit::Ms interval) { animationDuration_ = interval; }
  double progress() const { return progress_; }
  void setProgress(double value);
  bool isAnimating() const { return timer_.isActive(); }

  // Starts the ticks from the current progress and direction; a running
  // timer is replaced.
  void startAnimation();
  // Stops the ticks and shows the finished state (progress 1, the segment
  // as wide as the track).
  void stopAnimation();

  // The segment in `bounds`.
  static QRectF segmentRect(const QRectF& bounds, double progress, double moveScale,
                            std::optional<double> customHeight);

 protected:
  void draw(QPainter& painter) override;

 private:
  void tick();

  QColor bgColor_;
  QColor progressColor_;
  std::optional<double> customHeight_;
  double cornerRadius_ = 0;
  double canMoveScale_ = kDefaultMoveScale;
  vc::kit::Ms animationDuration_ = kTick;
  double progress_ = 0;
  bool movingRight_ = true;
  vc::kit::ScheduledTimer timer_;
};
