// OSListScrollView: the borderless, clear scroll view of the macOS grid. It
// scrolls up and down only and drops wheel and trackpad events that move
// more sideways than up or down.
//
// Threads: main thread only.
#pragma once

#include "Kit/ScrollView.h"

class OSListScrollView : public vc::kit::ScrollView {
  Q_OBJECT
 public:
  explicit OSListScrollView(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};
