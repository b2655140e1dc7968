// DialogWindowController: the window of one dialog - a top-level window that
// holds its content view controller and takes its preferred content size.
//
// Two kinds (see windowDidLoad):
// - closable: only the close button in the title bar; the content view
//   controller is the window's delegate and decides a close from there.
//   The window draws that title bar itself, as the main window does, so the
//   close button is there with or without a window manager: the window has
//   no platform frame, and its close button lies over the content's
//   top-left corner at the main window's place. Escape closes it the same
//   way;
// - button-less: no title-bar buttons; closed by its own buttons or its
//   opener.
// Dialogs at the floating level stay in front of the application's other
// windows. Every dialog moves with its background. None is modal.
//
// Kept windows only hide when closed; windows made per opening delete
// themselves once closed (setReleasedWhenClosed). A dialog that closes while
// it is the active window hands the focus to the main window.
//
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "ViewController/Dialogs/ContentViewController.h"

class SystemControlButton;

class DialogWindowController : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { closable, buttonless };
  enum class Level { normal, floating };

  // Takes `content`; `delegate` makes it the window's delegate (closable
  // dialogs whose content is of the expected class). `title` (English) is
  // the window's name for the platform, in the interface language.
  DialogWindowController(Kind kind, Level level, ContentViewController* content, bool delegate,
                         const char* title = nullptr);

  Kind kind() const { return kind_; }
  Level level() const { return level_; }
  ContentViewController* contentViewController() const { return content_; }
  // The title bar's close button; null for a button-less dialog.
  SystemControlButton* closeButton() const { return closeButton_; }
  template <class T>
  T* contentAs() const {
    return qobject_cast<T*>(content_);
  }

  // Shows the window, activates it, makes it key and front and centres it
  // on its screen; a window on screen already is brought forward and
  // centred again.
  void showAtCenter();
  void setReleasedWhenClosed(bool released) { setAttribute(Qt::WA_DeleteOnClose, released); }
  // A close asked by the content or the opener (no delegate question).
  void closeFromCode();

 signals:
  void windowWillClose();

 protected:
  // Level, title-bar buttons, movability and delegate, in that order.
  virtual void windowDidLoad();
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void takeContentSize(QSize size);
  void addTitleBar();
  void handFocusToMainWindow();
  void placeTitleBar();

  Kind kind_;
  Level level_;
  ContentViewController* content_;
  ContentViewController* delegate_ = nullptr;
  SystemControlButton* closeButton_ = nullptr;
  QWidget* frameLine_ = nullptr;
  const char* title_ = nullptr;
  bool closingFromCode_ = false;
  bool askingDelegate_ = false;  // inside the delegate's windowShouldClose
  bool delegateClosed_ = false;  // the delegate closed the window meanwhile
};
