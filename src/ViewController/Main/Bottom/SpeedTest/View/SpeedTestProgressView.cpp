/*
 * Paints a bar whose filled part is worked out from progress_ at each repaint. An animated change
 * runs a QVariantAnimation whose steps go through the plain setter, so drawing knows nothing of
 * the animation.
 */
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestProgressView.h"

#include <QEasingCurve>
#include <QVariantAnimation>

SpeedTestProgressView::SpeedTestProgressView(const QRect& frame, QWidget* parent) : vc::kit::View(parent) {
  setGeometry(frame);
  customHeight = frame.height();
}

void SpeedTestProgressView::setBgColor(const QColor& color) {
  bgColor_ = color;
  update();
}

void SpeedTestProgressView::setProgressColor(const QColor& color) {
  progressColor_ = color;
  update();
}

void SpeedTestProgressView::setProgress(double progress) {
  progress_ = progress;
  update();
}

void SpeedTestProgressView::setProgress(double progress, bool animated) {
  if (progress == progress_) return;
  if (!animated) {
    setProgress(progress);
    update();
    return;
  }
  if (!animation_) {
    // Made on first use and owned by this view; later runs reuse it, so valueChanged is connected
    // just once.
    animation_ = new QVariantAnimation(this);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
  }
  // A run in progress is stopped and the new one starts from the value shown now, so a changed
  // target causes no jump.
  animation_->stop();
  animation_->setDuration(int(animationDuration * 1000));
  animation_->setStartValue(progress_);
  animation_->setEndValue(progress);
  animation_->start();
}

QRectF SpeedTestProgressView::filledRect(const QRectF& bounds, double progress, double customHeight) {
  // Bounds 200 wide and 30 high with progress 0.4 and customHeight 10 give a rectangle 80 wide,
  // from y 20 to 30.
  return QRectF(bounds.left(), bounds.bottom() - customHeight, bounds.width() * progress, customHeight);
}

QPainterPath SpeedTestProgressView::createRoundedRectPath(const QRectF& rect, double tl, double tr, double bl,
                                                          double br) {
  const double minX = rect.left(), maxX = rect.right(), top = rect.top(), bottom = rect.bottom();
  QPainterPath path;
  // Runs clockwise from the top edge. Both control points of a curve sit on the corner itself, so
  // it hugs the corner more closely than a circular arc would.
  path.moveTo(minX + tl, top);
  path.lineTo(maxX - tr, top);
  if (tr > 0) path.cubicTo(QPointF(maxX, top), QPointF(maxX, top), QPointF(maxX, top + tr));
  path.lineTo(maxX, bottom - br);
  if (br > 0) path.cubicTo(QPointF(maxX, bottom), QPointF(maxX, bottom), QPointF(maxX - br, bottom));
  path.lineTo(minX + bl, bottom);
  if (bl > 0) path.cubicTo(QPointF(minX, bottom), QPointF(minX, bottom), QPointF(minX, bottom - bl));
  path.lineTo(minX, top + tl);
  if (tl > 0) path.cubicTo(QPointF(minX, top), QPointF(minX, top), QPointF(minX + tl, top));
  path.closeSubpath();
  return path;
}

void SpeedTestProgressView::draw(QPainter& painter) {
  const QRectF bounds = rect();
  painter.fillRect(bounds, bgColor_);
  const QRectF filled = filledRect(bounds, progress(), customHeight);
  // At a progress of 0 or below only the track is seen.
  if (filled.width() <= 0) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(
      createRoundedRectPath(filled, topLeftRadius, topRightRadius, bottomLeftRadius, bottomRightRadius),
      progressColor_);
}
