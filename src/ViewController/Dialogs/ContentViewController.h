// ContentViewController: the content of a dialog window - a view with the
// controller's work in it, as the platform's view controllers are here.
//
// - Its preferred content size is the size its window takes.
// - As its window's delegate (closable dialogs) it answers whether a close
//   from the title bar may go ahead; the default closes and says yes.
// - viewWillAppear()/viewWillDisappear() run each time the window shows or
//   hides, so that set-up needed at every showing has its place (the kept
//   windows load their view once).
// - Every user-visible text is set in changeTextDisplay(); observing the
//   "languageChanged" notification runs it again.
// - A content with a close control of its own (a button-less dialog's,
//   setCloseControl) runs the control's action on a click of it and on
//   Escape; the control lies above the content's other parts.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QSize>

#include <functional>

#include "Kit/View.h"
#include "Platform/NotificationCenter.h"

#include "View/SystemControlButton.h"

class ContentViewController : public vc::kit::View {
  Q_OBJECT
 public:
  explicit ContentViewController(QWidget* parent = nullptr);
  ~ContentViewController() override;

  QSize preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(QSize size);

  // The window delegate's question for a close from the title bar.
  virtual bool windowShouldClose();
  // The window is about to close, whichever way.
  virtual void windowWillClose() {}
  // Closes the window that holds the view, when there is one.
  void closeWindow();

  virtual void changeTextDisplay() {}

  void setCloseControl(SystemControlButton* control, std::function<void()> close);
  SystemControlButton* closeControl() const { return closeControl_; }

 signals:
  void preferredContentSizeChanged(QSize size);

 protected:
  virtual void viewWillAppear() {}
  virtual void viewWillDisappear() {}
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

  // Runs changeTextDisplay() on every "languageChanged" until stopped.
  void observeLanguageChanges();
  void stopObservingLanguageChanges();
  bool observesLanguageChanges() const { return static_cast<bool>(languageToken_); }

 private:
  QSize preferredContentSize_;
  QPointer<SystemControlButton> closeControl_;
  vc::ObserverToken languageToken_;
};
