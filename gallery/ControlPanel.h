// ControlPanel: a control shown on the ground it stands on in the
// application (white, or the sidebar's colour), with a margin around it,
// for the gallery's pictures of the common controls.
#pragma once

#include <QWidget>

#include <memory>

#include "Kit/Layer.h"
#include "Kit/View.h"

inline constexpr int kPanelMargin = 16;

inline std::unique_ptr<QWidget> panel(QWidget* control, QSize size = {}, QColor ground = QColor(0xFF, 0xFF, 0xFF)) {
  auto p = std::make_unique<vc::kit::View>();
  p->layer().setBackgroundColor(ground);
  control->setParent(p.get());
  control->resize(size.isEmpty() ? control->sizeHint() : size);
  control->move(kPanelMargin, kPanelMargin);
  p->resize(control->width() + 2 * kPanelMargin, control->height() + 2 * kPanelMargin);
  return p;
}

template <class T>
T* findIn(QWidget& w) {
  return w.findChild<T*>();
}
