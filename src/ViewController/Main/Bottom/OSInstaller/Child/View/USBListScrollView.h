// USBListScrollView: the borderless, clear scroll view of the USB disk
// cards. It scrolls sideways only; a classic wheel turned up or down moves
// the cards sideways, 5 points per line of its turn (three lines a notch).
//
// Threads: main thread only.
#pragma once

#include "Kit/ScrollView.h"

class USBListScrollView : public vc::kit::ScrollView {
  Q_OBJECT
 public:
  static constexpr int kWheelStep = 5;

  explicit USBListScrollView(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};
