// NoScrollerScrollView: a borderless, transparent scroll view whose
// scrollers are never seen; it scrolls by wheel and trackpad alone.
//
// Threads: main thread only.
#pragma once

#include "Kit/ScrollView.h"

class NoScrollerScrollView : public vc::kit::ScrollView {
  Q_OBJECT
 public:
  explicit NoScrollerScrollView(QWidget* parent = nullptr);
};
