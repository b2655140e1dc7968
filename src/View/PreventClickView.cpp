#include "View/PreventClickView.h"

#include <QMouseEvent>

vc::kit::NibObjects PreventClickView::makeNib() {
  auto view = std::make_unique<PreventClickView>();
  view->resize(480, 320);
  return vc::kit::NibObjects::of(std::move(view));
}

void PreventClickView::mousePressEvent(QMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

void PreventClickView::mouseReleaseEvent(QMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

void PreventClickView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void PreventClickView::mouseMoveEvent(QMouseEvent* event) {
  event->setAccepted(event->buttons().testFlag(Qt::LeftButton));
}
