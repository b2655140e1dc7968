// CanGestureScrollView: a scroll view whose content can be dragged with the
// pointer (a pan), stopping exactly at the content's edges. The pan is set
// up when the view wakes from its nib; one made in code has none.
//
// Threads: main thread only.
#pragma once

#include <QPointF>

#include "Kit/Nib.h"
#include "Kit/ScrollView.h"

class CanGestureScrollView : public vc::kit::ScrollView, public vc::kit::NibObject {
  Q_OBJECT
 public:
  explicit CanGestureScrollView(QWidget* parent = nullptr);

  void awakeFromNib() override;
  bool hasPanRecognizer() const { return panning_; }

  // Moves the content by `translation` (the pointer's movement since the
  // last call); nothing without a content view.
  void handlePan(QPointF translation);
  // The clip view's origin after a pan: `origin` less `translation`, kept
  // between 0 and how far the document reaches past the clip view.
  static QPoint pannedOrigin(QPoint origin, QPointF translation, QSize document, QSize clip);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool panning_ = false;
  bool dragging_ = false;
  QPointF last_;
};
