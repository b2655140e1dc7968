// SideBarOutlineView: the outline of the main window's sidebar. It ignores
// every key (arrows, Return, type-to-select: the selection stays where it
// is), reports each left click to its delegate and, through the notification
// "outlineViewLeftMouseClicked", to every row that listens, and reports each
// right click to its delegate so that the main window can open its menu
// there. A right click selects nothing.
//
// The left click is reported when the button is released (the platform's
// outline tracks the press until then): first the delegate, then the
// notification, with the user info
//   rowViewIndexKey  int      the row under the press (-1: none)
//   screenPointKey   QPointF  the pointer on the screen at the release
// The notification goes out with or without a delegate.
//
// The right click goes to the delegate at the press, with the pointer on
// the screen and the row under it (-1: none). On systems older than
// macOS 11 it is dropped while "isAlertShowing" is set.
//
// Threads: main thread only; observers run inside the click handling.
#pragma once

#include <QPointer>

#include <functional>

#include "Kit/OutlineView.h"

class SideBarOutlineViewDelegate {
 public:
  virtual ~SideBarOutlineViewDelegate() = default;
  virtual void rightMouseClickedRowView(QPointF screenPoint, int index) = 0;
  virtual void leftMouseClickedSideBarOutline() = 0;
};

class SideBarOutlineView : public vc::kit::OutlineView {
  Q_OBJECT
 public:
  explicit SideBarOutlineView(QWidget* parent = nullptr);

  // The delegate is held weakly: it reads as null once `owner` is gone.
  SideBarOutlineViewDelegate* sideBarOutlineViewDelegate() const;
  void setSideBarOutlineViewDelegate(QObject* owner, SideBarOutlineViewDelegate* delegate);
  template <class T>
  void setSideBarOutlineViewDelegate(T* delegate) {
    setSideBarOutlineViewDelegate(delegate, delegate);
  }

  // Whether the running system is older than macOS 11 (read from the
  // system's version at each right click unless a test gives its own).
  void setSystemIsBeforeMacOS11(std::function<bool()> test) { beforeMacOS11_ = std::move(test); }
  static bool isBeforeMacOS11(const QString& productVersion);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void rightMouseDown(QMouseEvent* event) override;

 private:
  void leftMouseClicked(QPointF screenPoint);

  QPointer<QObject> delegateOwner_;
  SideBarOutlineViewDelegate* delegate_ = nullptr;
  std::function<bool()> beforeMacOS11_;
  int pressedRow_ = -1;
  bool leftPressed_ = false;
};
