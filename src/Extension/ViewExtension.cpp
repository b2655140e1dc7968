/*
 * Changes a view's frame, look and rotation. The frame accessors all read through frame() and
 * write through setFrame(), so moving an edge or centre becomes one new rectangle. The look and
 * the animations are settings on the view's Layer: Layer::of() supplies it for writing, while
 * Layer::find() may return none. Each animation is kept under a fixed name, and the matching stop
 * function must use the same name to remove it.
 */
#include "Extension/ViewExtension.h"

#include <cmath>

#include "Kit/Layer.h"

using vc::kit::Layer;

int rawValue(MaskCorner corner) {
  switch (corner) {
    case MaskCorner::topLeft:
      return vc::kit::kCornerTopLeft;
    case MaskCorner::topRight:
      return vc::kit::kCornerTopRight;
    case MaskCorner::bottomRight:
      return vc::kit::kCornerBottomRight;
    case MaskCorner::bottomLeft:
      return vc::kit::kCornerBottomLeft;
  }
  return 0;
}

namespace ViewFrame {

namespace {
QRectF frame(const QWidget* v) { return QRectF(v->geometry()); }
// Widget geometry is in whole pixels, so a fractional value is rounded here and may read back
// differently: setX() with 10.6 places the view at 11.
void setFrame(QWidget* v, const QRectF& r) { v->setGeometry(r.toRect()); }
}  // namespace

double x(const QWidget* v) { return frame(v).x(); }
// Shifts the whole frame by the difference, which keeps the size: from x 10 to 25 is a shift of
// 15.
void setX(QWidget* v, double value) { setFrame(v, frame(v).translated(value - x(v), 0)); }
double y(const QWidget* v) { return frame(v).y(); }
void setY(QWidget* v, double value) { setFrame(v, frame(v).translated(0, value - y(v))); }
double width(const QWidget* v) { return frame(v).width(); }
void setWidth(QWidget* v, double value) {
  QRectF r = frame(v);
  r.setWidth(value);
  setFrame(v, r);
}
double height(const QWidget* v) { return frame(v).height(); }
void setHeight(QWidget* v, double value) {
  QRectF r = frame(v);
  r.setHeight(value);
  setFrame(v, r);
}
double top(const QWidget* v) { return frame(v).top(); }
void setTop(QWidget* v, double value) { setY(v, value); }
double right(const QWidget* v) { return frame(v).x() + frame(v).width(); }
// With a width of 80, a right edge of 200 puts x at 120.
void setRight(QWidget* v, double value) { setX(v, value - width(v)); }
QPointF center(const QWidget* v) { return frame(v).center(); }
void setCenter(QWidget* v, QPointF value) {
  QRectF r = frame(v);
  r.moveCenter(value);
  setFrame(v, r);
}
double centerX(const QWidget* v) { return center(v).x(); }
void setCenterX(QWidget* v, double value) { setCenter(v, QPointF(value, centerY(v))); }
double centerY(const QWidget* v) { return center(v).y(); }
void setCenterY(QWidget* v, double value) { setCenter(v, QPointF(centerX(v), value)); }
QSizeF size(const QWidget* v) { return frame(v).size(); }
void setSize(QWidget* v, QSizeF value) { setFrame(v, QRectF(frame(v).topLeft(), value)); }

}  // namespace ViewFrame

std::optional<QColor> backGroundColor(const QWidget* view) {
  // Uses find() rather than of(), so that merely reading the colour does not give the view a
  // layer.
  Layer* layer = Layer::find(view);
  return layer ? layer->backgroundColor() : std::nullopt;
}

void setBackGroundColor(QWidget* view, const std::optional<QColor>& color) {
  Layer::of(view).setBackgroundColor(color);
}

void removeAllSubView(QWidget* view) {
  // Only direct children are listed, because deleting a child also deletes its own descendants; a
  // recursive list would hold pointers already freed. The list is separate from the view's own
  // child list, which shrinks during the loop.
  const QList<QWidget*> children = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) delete child;
}

void bevelWithRadius(QWidget* view, double radius) {
  Layer& layer = Layer::of(view);
  layer.setCornerRadius(radius);
  layer.setMasksToBounds(true);
}

void bevelWithRadius(QWidget* view, double radius, int corners) {
  bevelWithRadius(view, radius);
  Layer::of(view).setMaskedCorners(corners);
}

void bevelTopLeftAndTopRightWithRadius(QWidget* view, double radius) {
  bevelWithRadius(view, radius, vc::kit::kCornerTopLeft | vc::kit::kCornerTopRight);
}

void bevelWithRadii(QWidget* view, const std::map<MaskCorner, double>& radiuses) {
  Layer& layer = Layer::of(view);
  layer.setMasksToBounds(true);
  // A corner missing from the map gets radius 0. The radii are passed clockwise from the top left.
  auto radius = [&](MaskCorner c) {
    auto it = radiuses.find(c);
    return it == radiuses.end() ? 0.0 : it->second;
  };
  layer.setMask(vc::kit::roundedPath(QRectF(view->rect()),
                                     {radius(MaskCorner::topLeft), radius(MaskCorner::topRight),
                                      radius(MaskCorner::bottomRight), radius(MaskCorner::bottomLeft)}));
}

void setupWithBorder(QWidget* view, double radius, const QColor& backgroundColor, const QColor& borderColor,
                     double borderWidth) {
  Layer& layer = Layer::of(view);
  layer.setBackgroundColor(backgroundColor);
  layer.setCornerRadius(radius);
  layer.setMasksToBounds(true);
  layer.setBorderColor(borderColor);
  layer.setBorderWidth(borderWidth);
}

namespace {

// Converts to whole milliseconds: 3.0 gives 3000, and a negative time gives 0.
vc::kit::Ms seconds(double s) { return vc::kit::Ms(std::llround(std::max(0.0, s) * 1000)); }

}  // namespace

void startRotateZAnimtion(QWidget* view, bool clockwise, double durationTime) {
  Layer& layer = Layer::of(view);
  const double turn = 2 * M_PI;
  // Clockwise runs from a full turn down to 0. Both ends show the same orientation, so the repeat
  // has no visible jump. The callback holds the layer by reference and must not run after the
  // layer is gone.
  vc::kit::AnimationSpec spin{clockwise ? turn : 0, clockwise ? 0 : turn, seconds(durationTime),
                              vc::kit::Curve::linear, vc::kit::AnimationSpec::kForever};
  layer.addAnimation(QLatin1String(kRotateZAnimation), spin, [&layer](double angle) { layer.setRotationZ(angle); });
}

void stopRotateZAnimation(QWidget* view) {
  Layer& layer = Layer::of(view);
  // The animation goes first; a later step of it would otherwise overwrite the angle reset below.
  layer.removeAnimation(QLatin1String(kRotateZAnimation));
  layer.setRotationZ(0);  // the spin was added to the layer's own (unturned) state
}

void startRotateXAnimtion(QWidget* view, bool clockwise, double durationTime) {
  Layer& layer = Layer::of(view);
  const double tilt = M_PI / 16;
  // The final argument makes each sweep run back again, so `clockwise` only selects the end at
  // which the rocking starts. The tilt reaches 11.25 degrees.
  vc::kit::AnimationSpec rock{clockwise ? 0 : tilt, clockwise ? tilt : 0, seconds(durationTime),
                              vc::kit::Curve::linear, vc::kit::AnimationSpec::kForever, true};
  layer.addAnimation(QLatin1String(kRotateXAnimation), rock, [&layer](double angle) { layer.setRotationX(angle); });
  // Without perspective, a tilt this small would only shorten the view by about 2 percent instead
  // of looking tilted.
  layer.setPerspective(1.0 / 300);
}

void stopRotateXAnimation(QWidget* view) {
  Layer& layer = Layer::of(view);
  layer.removeAnimation(QLatin1String(kRotateXAnimation));
  layer.setRotationX(0);
}
