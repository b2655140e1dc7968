#include "Kit/View.h"

#include "Kit/Layer.h"
#include "Kit/LayerScope.h"

namespace vc::kit {

View::View(QWidget* parent) : QWidget(parent) { Layer::paintsItself(this); }

Layer& View::layer() { return Layer::of(this); }

void View::paintEvent(QPaintEvent*) {
  LayerScope scope(this);
  draw(scope.painter());
}

}  // namespace vc::kit
