// SemiTransparentView: the fade at the right end of a page's tile strip,
// shown while more tiles lie to the right: the panel's colour rising from
// transparent to opaque. It takes no clicks.
//
// Threads: main thread only.
#pragma once

#include "Kit/Nib.h"
#include "Kit/View.h"

class SemiTransparentView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 40;

  explicit SemiTransparentView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();

 protected:
  void draw(QPainter& painter) override;
};
