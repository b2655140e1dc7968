// SideBarScrollView: the sidebar's scroll view. It keeps a 10-point
// vertical scroller and no horizontal one: whenever its scrollers are laid
// out it puts these settings back, so settings made from outside do not
// last.
//
// Threads: main thread only.
#pragma once

#include "Kit/ScrollView.h"

class SideBarScrollView : public vc::kit::ScrollView {
  Q_OBJECT
 public:
  static constexpr int kVerticalScrollerWidth = 10;

  explicit SideBarScrollView(QWidget* parent = nullptr);

 protected:
  int scrollerThickness(Qt::Orientation orientation) const override;
  void willLayoutScrollers() override { keepScrollers(true, false); }
};
