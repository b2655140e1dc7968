#include "View/SideBarMaskView.h"

#include <QMouseEvent>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/ViewExtension.h"

SideBarMaskView::SideBarMaskView(QWidget* parent) : InputBlockingView(parent) {
  setMouseTracking(true);
  setBackGroundColor(this, tint());
}

vc::kit::NibObjects SideBarMaskView::makeNib() {
  auto view = std::make_unique<SideBarMaskView>();
  view->resize(260, 480);
  return vc::kit::NibObjects::of(std::move(view));
}

QColor SideBarMaskView::tint() { return colorWithHex(QLatin1String(AppConstants::sidebarBgHex), kTintAlpha); }

void SideBarMaskView::draw(QPainter&) {
  // Put back for the next drawing, as someone may have changed it.
  if (backGroundColor(this) != tint()) setBackGroundColor(this, tint());
}

void SideBarMaskView::mousePressEvent(QMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

void SideBarMaskView::mouseReleaseEvent(QMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

void SideBarMaskView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void SideBarMaskView::mouseMoveEvent(QMouseEvent* event) { event->setAccepted(event->buttons() == Qt::NoButton); }
