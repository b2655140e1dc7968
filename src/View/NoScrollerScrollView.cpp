#include "View/NoScrollerScrollView.h"

#include "View/InvisibleScroller.h"

NoScrollerScrollView::NoScrollerScrollView(QWidget* parent) : vc::kit::ScrollView(parent) {
  setBorderType(BorderType::none);
  setBackgroundColor(Qt::transparent);
  setDrawsBackground(false);
  setScrollerStyle(ScrollerStyle::overlay);
  setHorizontalScroller(new InvisibleScroller(Qt::Horizontal));
  setVerticalScroller(new InvisibleScroller(Qt::Vertical));
}
