/*
 * Paints the layer's background, hands out a clipped painter for the widget's own drawing, then
 * lifts the clip and paints the border.
 */
#include "Kit/LayerScope.h"

#include "Kit/Layer.h"

namespace vc::kit {

LayerScope::LayerScope(QWidget* widget) : painter_(widget), layer_(Layer::find(widget)) {
  if (!layer_) return;
  painter_.setTransform(layer_->transform());
  painter_.setOpacity(layer_->paintedOpacity());
  layer_->paintBackground(painter_);
  // Transform and opacity are set before this save, so the destructor's restore keeps both for the
  // border.
  painter_.save();
  if (auto clip = layer_->clip()) painter_.setClipPath(*clip);
}

LayerScope::~LayerScope() {
  if (!layer_) return;
  painter_.restore();
  layer_->paintBorder(painter_);
}

}  // namespace vc::kit
