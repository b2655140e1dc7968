// Layer: what a view's backing layer holds - background colour, corner
// radius (for chosen corners, or a shape mask with a radius of its own for
// each corner), border, shadow, opacity, a rotation - painted around the
// widget's own drawing. Any widget can have one (Layer::of makes it on first
// use, as turning on a view's layer does); the widget keeps it as a child.
//
// How it is painted:
// - Widgets of the Kit (View and the controls) paint it themselves through
//   LayerScope, which also clips their drawing to the corners when
//   `masksToBounds` is on and applies the rotation.
// - Any other widget gets the background painted before its own drawing and
//   the border after it; corners clip the layer's painting only, and a
//   rotation is not applied to what the widget draws itself.
// - The shadow is a QGraphicsDropShadowEffect; an opacity below 1 is a
//   QGraphicsOpacityEffect when there is no shadow (with a shadow, widgets
//   of the Kit apply it to their own painting).
// Child widgets are not cut to the corners.
//
// Animations run under keys; starting one under a key that is running
// replaces it.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include "Kit/Animation.h"
#include "Kit/LayerGeometry.h"

class QGraphicsEffect;

namespace vc::kit {

class Layer : public QObject {
  Q_OBJECT
 public:
  // The widget's layer, made on first use.
  static Layer& of(QWidget* widget);
  // The widget's layer, or null when it has none.
  static Layer* find(const QWidget* widget);
  // Declares that `widget` paints its layer through LayerScope.
  static void paintsItself(QWidget* widget);

  QWidget* widget() const { return widget_; }

  std::optional<QColor> backgroundColor() const { return background_; }
  void setBackgroundColor(std::optional<QColor> color);

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  int maskedCorners() const { return maskedCorners_; }
  void setMaskedCorners(int corners);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool on);
  // A fixed shape that cuts the layer (and rounds it instead of the corner
  // radius); it does not follow later changes of size.
  const std::optional<QPainterPath>& mask() const { return mask_; }
  void setMask(std::optional<QPainterPath> path);

  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);

  QColor shadowColor() const { return shadowColor_; }
  void setShadowColor(const QColor& color);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity);
  // On screen: positive y is downwards.
  QPointF shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(QPointF offset);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);

  double opacity() const { return opacity_; }
  void setOpacity(double opacity);

  // Radians; see layerTransform(). `perspective` is the m34 entry (0: none).
  double rotationZ() const { return rotationZ_; }
  void setRotationZ(double radians);
  double rotationX() const { return rotationX_; }
  void setRotationX(double radians);
  double perspective() const { return perspective_; }
  void setPerspective(double m34);

  // Runs `spec` under `key`, writing each value through `apply`; replaces
  // what runs under that key.
  void addAnimation(const QString& key, const AnimationSpec& spec, Animation::Apply apply);
  void removeAnimation(const QString& key);
  bool hasAnimation(const QString& key) const;

  // What is painted, for the current size of the widget.
  CornerRadii radii() const;
  QPainterPath shape() const;  // the outline the background fills
  std::optional<QPainterPath> clip() const;
  QTransform transform() const;

  // Painting, for LayerScope and the filter.
  void paintBackground(QPainter& p) const;
  void paintBorder(QPainter& p) const;
  // The opacity a self-painting widget applies itself (1 when an effect does it).
  double paintedOpacity() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit Layer(QWidget* widget);
  void changed();
  void updateEffect();

  QWidget* widget_;
  std::optional<QColor> background_;
  double cornerRadius_ = 0;
  int maskedCorners_ = kAllCorners;
  bool masksToBounds_ = false;
  std::optional<QPainterPath> mask_;
  QColor borderColor_{Qt::black};
  double borderWidth_ = 0;
  QColor shadowColor_{Qt::black};
  double shadowOpacity_ = 0;
  QPointF shadowOffset_{0, 3};
  double shadowRadius_ = 3;
  double opacity_ = 1;
  double rotationZ_ = 0;
  double rotationX_ = 0;
  double perspective_ = 0;
  QPointer<QGraphicsEffect> effect_;  // the one we installed
  std::map<QString, std::unique_ptr<Animation>> animations_;
};

}  // namespace vc::kit
