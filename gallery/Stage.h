// Stage: a control shown as it stands on a screen - on a white panel with a
// margin around it - for the gallery's pictures. `find` gives the control
// back to a prepare step (hover it, press it).
#pragma once

#include <QWidget>

#include <memory>

#include "Kit/Layer.h"
#include "Kit/View.h"

inline constexpr int kStageMargin = 16;

// Puts `control` (sized to `size`, or its size hint) on a white stage.
inline std::unique_ptr<QWidget> stage(QWidget* control, QSize size = {}, QColor ground = QColor(0xFF, 0xFF, 0xFF)) {
  auto panel = std::make_unique<vc::kit::View>();
  panel->layer().setBackgroundColor(ground);
  control->setParent(panel.get());
  control->resize(size.isEmpty() ? control->sizeHint() : size);
  control->move(kStageMargin, kStageMargin);
  panel->resize(control->width() + 2 * kStageMargin, control->height() + 2 * kStageMargin);
  return panel;
}

template <class T>
T* find(QWidget& stage) {
  return stage.findChild<T*>();
}
