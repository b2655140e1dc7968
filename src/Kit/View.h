// View: the Kit's plain view. It paints its layer (see Layer) around what a
// subclass draws in draw(), and takes part in nib loading (awakeFromNib).
// Subclasses draw in draw() instead of overriding paintEvent.
//
// Threads: main thread only.
#pragma once

#include <QPainter>
#include <QWidget>

#include "Kit/Nib.h"

namespace vc::kit {

class Layer;

class View : public QWidget, public NibObject {
  Q_OBJECT
 public:
  explicit View(QWidget* parent = nullptr);

  // The view's layer, made on first use.
  Layer& layer();

 protected:
  // What the view draws over its layer's background and under its border;
  // clipped to the layer's corners when the layer masks to its bounds.
  virtual void draw(QPainter& painter) {}
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vc::kit
