// MainWindowController: the main window - the Kit's MainWindow without its
// standard title-bar buttons (the content shows its own), a rounded,
// non-opaque window whose content is the MainViewController. The application
// keeps it for the whole run; closing it only hides it.
//
// Threads: main thread only.
#pragma once

#include "View/MainWindow.h"

class AppDelegate;
class MainViewController;

class MainWindowController : public MainWindow {
  Q_OBJECT
 public:
  explicit MainWindowController(AppDelegate& app, QWidget* parent = nullptr);
  MainViewController* contentViewController() const { return viewController_; }

 private:
  MainViewController* viewController_;
};
