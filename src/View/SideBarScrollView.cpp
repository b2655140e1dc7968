#include "View/SideBarScrollView.h"

SideBarScrollView::SideBarScrollView(QWidget* parent) : vc::kit::ScrollView(parent) { keepScrollers(true, false); }

int SideBarScrollView::scrollerThickness(Qt::Orientation orientation) const {
  return orientation == Qt::Vertical ? kVerticalScrollerWidth : 0;
}
