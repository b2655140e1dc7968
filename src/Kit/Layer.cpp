/*
 * Gives a widget a background, border, corner shape, shadow, opacity and animations. A layer is a
 * child object of its widget, found again by name, and its setters either ask for a repaint or
 * refresh the widget's graphics effect. For an ordinary widget the event filter paints the
 * background, lets the widget draw, then paints the border. A widget marked by paintsItself() is
 * left to paint these parts itself, using methods such as paintBackground() and paintedOpacity().
 */
#include "Kit/Layer.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>

namespace vc::kit {

namespace {
constexpr const char* kPaintsItself = "vcKitPaintsLayer";
constexpr const char* kLayerName = "vc.kit.layer";
}  // namespace

// Being a QObject child, the layer is deleted with its widget. The name set here is what find()
// searches for, so without it of() would add a second layer on each call.
Layer::Layer(QWidget* widget) : QObject(widget), widget_(widget) {
  setObjectName(QLatin1String(kLayerName));
  widget->installEventFilter(this);
}

Layer& Layer::of(QWidget* widget) {
  if (Layer* layer = find(widget)) return *layer;
  return *new Layer(widget);
}

Layer* Layer::find(const QWidget* widget) {
  // Direct children only: a deeper search could return the layer of a nested widget.
  return widget->findChild<Layer*>(QLatin1String(kLayerName), Qt::FindDirectChildrenOnly);
}

void Layer::paintsItself(QWidget* widget) { widget->setProperty(kPaintsItself, true); }

void Layer::changed() { widget_->update(); }

void Layer::setBackgroundColor(std::optional<QColor> color) {
  background_ = color;
  changed();
}
void Layer::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  changed();
}
void Layer::setMaskedCorners(int corners) {
  // Bits that stand for no corner are dropped.
  maskedCorners_ = corners & kAllCorners;
  changed();
}
void Layer::setMasksToBounds(bool on) {
  masksToBounds_ = on;
  changed();
}
void Layer::setMask(std::optional<QPainterPath> path) {
  mask_ = std::move(path);
  changed();
}
void Layer::setBorderColor(const QColor& color) {
  borderColor_ = color;
  changed();
}
void Layer::setBorderWidth(double width) {
  borderWidth_ = std::max(0.0, width);
  changed();
}
void Layer::setShadowColor(const QColor& color) {
  shadowColor_ = color;
  updateEffect();
}
void Layer::setShadowOpacity(double opacity) {
  shadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
  updateEffect();
}
void Layer::setShadowOffset(QPointF offset) {
  shadowOffset_ = offset;
  updateEffect();
}
void Layer::setShadowRadius(double radius) {
  shadowRadius_ = std::max(0.0, radius);
  updateEffect();
}
void Layer::setOpacity(double opacity) {
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  updateEffect();
  // A self-painting widget gets no fade effect, so it has to be repainted to show the new opacity.
  changed();
}
void Layer::setRotationZ(double radians) {
  rotationZ_ = radians;
  changed();
}
void Layer::setRotationX(double radians) {
  rotationX_ = radians;
  changed();
}
void Layer::setPerspective(double m34) {
  perspective_ = m34;
  changed();
}

// A widget holds one graphics effect at a time, so a shadow takes precedence over a fade. An
// effect of the right kind is adjusted in place; another kind is replaced, and with neither needed
// it is removed.
void Layer::updateEffect() {
  bool selfPainting = widget_->property(kPaintsItself).toBool();
  if (shadowOpacity_ > 0) {
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(effect_.data());
    if (!shadow) {
      shadow = new QGraphicsDropShadowEffect;
      widget_->setGraphicsEffect(shadow);  // replaces (and deletes) an earlier one
      effect_ = shadow;
    }
    QColor c = shadowColor_;
    // The opacity multiplies the colour's own alpha: alpha 0.5 at shadow opacity 0.4 gives 0.2.
    c.setAlphaF(float(c.alphaF() * shadowOpacity_));
    shadow->setColor(c);
    shadow->setOffset(shadowOffset_);
    // A layer's shadow radius is about half the blur a drop-shadow effect spreads.
    shadow->setBlurRadius(2 * shadowRadius_);
  } else if (opacity_ < 1 && !selfPainting) {
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(effect_.data());
    if (!fade) {
      fade = new QGraphicsOpacityEffect;
      widget_->setGraphicsEffect(fade);
      effect_ = fade;
    }
    fade->setOpacity(opacity_);
  } else if (effect_) {
    widget_->setGraphicsEffect(nullptr);
  }
}

double Layer::paintedOpacity() const {
  // Tells the painter how much fading is left to do. With a fade effect at 0.5 in place, painting
  // at 0.5 as well would show the widget at 0.25.
  bool effectDoesIt = qobject_cast<QGraphicsOpacityEffect*>(effect_.data()) != nullptr;
  return effectDoesIt ? 1.0 : opacity_;
}

void Layer::addAnimation(const QString& key, const AnimationSpec& spec, Animation::Apply apply) {
  // Destroys an animation running under this key before its successor is built.
  animations_.erase(key);
  animations_[key] = std::make_unique<Animation>(spec, this, std::move(apply));
}

void Layer::removeAnimation(const QString& key) { animations_.erase(key); }

bool Layer::hasAnimation(const QString& key) const {
  auto it = animations_.find(key);
  // A finished animation stays in the map until it is removed or replaced, so finding the key is
  // not enough.
  return it != animations_.end() && it->second->isRunning();
}

CornerRadii Layer::radii() const { return cornerRadii(cornerRadius_, maskedCorners_, widget_->size()); }

QPainterPath Layer::shape() const {
  // An explicit mask replaces the rounded rectangle, and the corner radius then has no say in the
  // shape.
  if (mask_) return *mask_;
  return roundedPath(QRectF(widget_->rect()), radii());
}

std::optional<QPainterPath> Layer::clip() const {
  if (!masksToBounds_) return std::nullopt;
  if (mask_) return *mask_;
  // With square corners the clip would equal the widget's rectangle, which bounds its painting
  // anyway, so no path is needed.
  if (radii().isZero()) return std::nullopt;
  return roundedPath(QRectF(widget_->rect()), radii());
}

QTransform Layer::transform() const {
  return layerTransform(QRectF(widget_->rect()), rotationZ_, rotationX_, perspective_);
}

void Layer::paintBackground(QPainter& p) const {
  if (!background_ || background_->alpha() == 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(*background_);
  QPainterPath path = shape();
  // Cuts the background to the same outline as the contents when the layer masks to its bounds.
  if (auto c = clip()) path = path.intersected(*c);
  p.drawPath(path);
  p.restore();
}

void Layer::paintBorder(QPainter& p) const {
  if (borderWidth_ <= 0 || borderColor_.alpha() == 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(borderColor_);
  if (mask_) {
    // A shape mask cuts the border as it cuts everything else.
    p.setClipPath(*mask_);
    // The ring is built along the rectangle with square corners and then cut by the mask, so it
    // does not follow the mask's own outline.
    p.drawPath(borderRing(QRectF(widget_->rect()), {}, borderWidth_));
  } else {
    p.drawPath(borderRing(QRectF(widget_->rect()), radii(), borderWidth_));
  }
  p.restore();
}

bool Layer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_ || event->type() != QEvent::Paint || widget_->property(kPaintsItself).toBool()) {
    return QObject::eventFilter(watched, event);
  }
  {
    // The braces end this painter before the widget opens its own, since Qt allows one active
    // painter on a widget at a time.
    QPainter p(widget_);
    paintBackground(p);
  }
  // Calling event() directly goes round the event filters; sending the event again would enter
  // this filter without end. The cast is needed because QWidget makes event() protected.
  static_cast<QObject*>(widget_)->event(event);  // the widget's own drawing, past this filter
  {
    // Painted last so that the border lies over the widget's own drawing; child widgets paint
    // later still and cover it.
    QPainter p(widget_);
    paintBorder(p);
  }
  // The widget has already handled the event above, and returning true keeps Qt from delivering it
  // a second time.
  return true;
}

}  // namespace vc::kit
