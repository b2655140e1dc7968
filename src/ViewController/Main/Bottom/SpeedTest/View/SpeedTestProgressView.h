// SpeedTestProgressView: the value bar of one result cell of the speed-test
// page - a track in bgColor with a filled part in progressColor that sits on
// the bar's bottom edge, `progress` of its width wide (not limited to 0-1)
// and customHeight tall, its right end shaped by four corner radii.
//
// Only `progress` and the two colours redraw when written; the radii,
// customHeight and animationDuration show at the next redraw.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QPainterPath>

#include "Kit/View.h"

class QVariantAnimation;

class SpeedTestProgressView : public vc::kit::View {
  Q_OBJECT
 public:
  // As the page's interface file makes it: customHeight follows the height
  // the bar is made with, so the filled part is as tall as the bar.
  explicit SpeedTestProgressView(const QRect& frame, QWidget* parent = nullptr);

  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color);
  QColor progressColor() const { return progressColor_; }
  void setProgressColor(const QColor& color);
  double customHeight = 10;
  double animationDuration = 0.025;  // seconds
  double topLeftRadius = 0;
  double topRightRadius = 16;
  double bottomLeftRadius = 0;
  double bottomRightRadius = 48;

  double progress() const { return progress_; }
  // Stores and redraws, with no comparison.
  void setProgress(double progress);
  // Nothing when `progress` equals the current value; otherwise stores it
  // (animated: eases there over animationDuration).
  void setProgress(double progress, bool animated);

  // The filled part's rectangle in `bounds` (pure).
  static QRectF filledRect(const QRectF& bounds, double progress, double customHeight);
  // A closed path around `rect` whose corners are cut by the given radii,
  // each used as given: a radius of 0 or below draws no curve, and the
  // straight edges are shortened by it all the same.
  static QPainterPath createRoundedRectPath(const QRectF& rect, double topLeft, double topRight, double bottomLeft,
                                            double bottomRight);

 protected:
  void draw(QPainter& painter) override;

 private:
  QColor bgColor_{0x80, 0x80, 0x80};
  QColor progressColor_{0xFF, 0x3B, 0x30};
  double progress_ = 0;
  QVariantAnimation* animation_ = nullptr;
};
