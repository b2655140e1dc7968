#include "View/SideBarOutlineView.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Device/SystemInfo.h"
#include "Platform/NotificationCenter.h"

SideBarOutlineView::SideBarOutlineView(QWidget* parent) : vc::kit::OutlineView(parent) {}

SideBarOutlineViewDelegate* SideBarOutlineView::sideBarOutlineViewDelegate() const {
  return delegateOwner_ ? delegate_ : nullptr;
}

void SideBarOutlineView::setSideBarOutlineViewDelegate(QObject* owner, SideBarOutlineViewDelegate* delegate) {
  delegateOwner_ = owner;
  delegate_ = owner ? delegate : nullptr;
}

bool SideBarOutlineView::isBeforeMacOS11(const QString& productVersion) {
  bool ok = false;
  int major = productVersion.section(QLatin1Char('.'), 0, 0).toInt(&ok);
  return ok && major < 11;
}

void SideBarOutlineView::keyPressEvent(QKeyEvent* event) { event->accept(); }

void SideBarOutlineView::mousePressEvent(QMouseEvent* event) {
  bool left = event->button() == Qt::LeftButton;
  if (left) pressedRow_ = rowAt(event->position().toPoint());
  vc::kit::OutlineView::mousePressEvent(event);
  if (left) leftPressed_ = true;
}

void SideBarOutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
  bool left = event->button() == Qt::LeftButton;
  if (left) pressedRow_ = rowAt(event->position().toPoint());
  vc::kit::OutlineView::mouseDoubleClickEvent(event);
  if (left) leftPressed_ = true;
}

void SideBarOutlineView::mouseReleaseEvent(QMouseEvent* event) {
  vc::kit::OutlineView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !leftPressed_) return;
  leftPressed_ = false;
  leftMouseClicked(event->globalPosition());
}

void SideBarOutlineView::leftMouseClicked(QPointF screenPoint) {
  if (SideBarOutlineViewDelegate* d = sideBarOutlineViewDelegate()) d->leftMouseClickedSideBarOutline();
  vc::NotificationCenter::defaultCenter().post(NotificationName::outlineViewLeftMouseClicked,
                                               {{UserInfoKey::rowViewIndexKey, pressedRow_},
                                                {UserInfoKey::screenPointKey, screenPoint}});
}

void SideBarOutlineView::rightMouseDown(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    event->ignore();
    return;
  }
  int row = rowAt(event->position().toPoint());
  QPointF screenPoint = event->globalPosition();
  bool older = beforeMacOS11_ ? beforeMacOS11_() : isBeforeMacOS11(SystemInfo::systemVersion());
  if (older && Defaults::standard().get(DefaultsKeys::isAlertShowing)) return;
  if (SideBarOutlineViewDelegate* d = sideBarOutlineViewDelegate()) d->rightMouseClickedRowView(screenPoint, row);
}
