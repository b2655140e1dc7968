// SpaceAnalyzeProgressView: an indeterminate bar of the space analyzer - a
// track and, over it, a segment, both with one corner radius. `progress`
// places the segment (0: at the left end, 1: at the right end; not
// clamped) and `canMoveScale` gives its width as a share of the bar's.
//
// While animated, a repeating timer (every animationDuration) first sweeps
// the segment, a third of the bar wide, once from left to right in steps of
// 0.05; the segment then covers the whole bar and the timer goes on moving
// `progress` back and forth between 0 and 1 in steps of 0.025, which a full
// segment does not show. Stopping leaves the bar full.
//
// The bar is made only from its interface file (an Archive): the segment is
// as high as the archive says, else as high as the frame; it lies along the
// bottom edge while the track takes the whole height. Both colours start as
// "#F2F2F2", so a bar nobody colours shows one plain track.
//
// Threads: main thread only; the timer runs on the Kit's scheduler.
#pragma once

#include <QColor>
#include <QRect>

#include <optional>

#include "Kit/Scheduler.h"
#include "Kit/View.h"

class SpaceAnalyzeProgressView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr char kDefaultColorHex[] = "#F2F2F2";
  static constexpr double kCanMoveScale = 0.33;
  static constexpr double kSweepStep = 0.05;
  static constexpr double kBounceStep = 0.025;
  static constexpr vc::kit::Ms kAnimationDuration{25};

  // What the interface file holds for the bar.
  struct Archive {
    QRect frame;
    std::optional<double> customHeight;
  };
  explicit SpaceAnalyzeProgressView(const Archive& archive, QWidget* parent = nullptr);

  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color);
  QColor progressColor() const { return progressColor_; }
  void setProgressColor(const QColor& color);
  double customHeight() const { return customHeight_; }
  void setCustomHeight(double height);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double progress() const { return progress_; }
  void setProgress(double progress);
  double canMoveScale() const { return canMoveScale_; }
  void setCanMoveScale(double scale);
  vc::kit::Ms animationDuration() const { return animationDuration_; }
  void setAnimationDuration(vc::kit::Ms duration) { animationDuration_ = duration; }
  bool isAnimating() const { return timer_.isActive(); }

  // Starts the timer from where the bar stands (a running one is replaced).
  void startAnimation(vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared());
  // Stops the timer, if any, and shows the full bar.
  void stopAnimation();

  // The segment in `bounds` (pure): `scale` of the width, at `progress` of
  // the free travel, `height` high from the bottom edge up.
  static QRectF segmentRect(const QRectF& bounds, double progress, double scale, double height);

 protected:
  void draw(QPainter& painter) override;

 private:
  void tick();

  QColor bgColor_;
  QColor progressColor_;
  double customHeight_;
  double cornerRadius_ = 0;
  double progress_ = 0;
  double canMoveScale_ = kCanMoveScale;
  vc::kit::Ms animationDuration_ = kAnimationDuration;
  bool movingRight_ = true;
  vc::kit::ScheduledTimer timer_;
};
