// LayerScope: the painter of a Kit widget's paintEvent. Opening it paints the
// widget's layer underneath (background, with the layer's rotation and
// opacity applied) and clips to the layer's corners when the layer masks to
// its bounds; closing it paints the border on top. A widget without a layer
// gets a plain painter.
//
//   void MyButton::paintEvent(QPaintEvent*) {
//     vc::kit::LayerScope scope(this);
//     scope.painter().fillRect(rect(), fill_);  // cut to the corners
//   }
//
// The widget must have declared Layer::paintsItself(this) (View does).
#pragma once

#include <QPainter>
#include <QWidget>

namespace vc::kit {

class Layer;

class LayerScope {
 public:
  explicit LayerScope(QWidget* widget);
  ~LayerScope();
  LayerScope(const LayerScope&) = delete;
  LayerScope& operator=(const LayerScope&) = delete;

  QPainter& painter() { return painter_; }

 private:
  QPainter painter_;
  Layer* layer_;
};

}  // namespace vc::kit
