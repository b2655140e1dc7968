// InputBlockingView: what the input-blocking overlays (PreventClickView,
// SideBarMaskView) share. Laid over part of a view, it keeps input from what
// lies under it without disabling any control there:
// - Mouse: it is the topmost view where it lies, so the pointer's events
//   reach it, not the controls beneath; each overlay says which it ends and
//   which go on to the view it is laid over.
// - Keyboard: while it is shown, key presses and releases, composed input
//   and shortcuts meant for the view it is laid over or for the views under
//   it are dropped (Tab still moves the focus, so the focus can leave a
//   covered control).
// Hidden, removed or destroyed - also while a mouse button is held on it -
// it blocks nothing any more, at once.
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include "Kit/View.h"

class InputBlockingView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit InputBlockingView(QWidget* parent = nullptr);
  ~InputBlockingView() override;

  // Lays the overlay over `superview`, above its other children, covering it
  // whole and following its size.
  void addOver(QWidget* superview);
  // Takes the overlay away; the caller owns it again.
  void removeFromSuperview();

  // Whether keys meant for `receiver` are kept from it now.
  bool blocksKeysFor(const QObject* receiver) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void shield(bool on);
  bool liesUnder(const QWidget* widget) const;

  bool shielding_ = false;
  QPointer<QWidget> superview_;  // whose size it follows
};
