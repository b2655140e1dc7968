/*
 * Puts the main window together in its constructor: it makes the content view from the application
 * object, then sets title, start size, dragging, rounded corners and menu position.
 */
#include "ViewController/Main/MainVC/MainWindowController.h"

#include "Shared/AppConstants.h"
#include "Extension/WindowExtension.h"
#include "ViewController/Main/MainVC/MainViewController.h"

namespace {
// Puts the menu bar's origin at x 260 + 24 = 284 and y 24 / 2 = 12.
constexpr int kMenuBarInset = 24;
}  // namespace

MainWindowController::MainWindowController(AppDelegate& app, QWidget* parent)
    : MainWindow(parent), viewController_(new MainViewController(app)) {
  setObjectName(QStringLiteral("MainWindowController"));
  setWindowTitle(QStringLiteral("Tarnwick Volcraft"));
  setContentView(viewController_);
  resize(int(AppConstants::mainViewControllerWidth), int(AppConstants::mainViewControllerHeight));
  hideAllButton(this, true);
  canMovable(this, true);
  setCornerRadius(AppConstants::radius8);
  // The menus open at the top of the right-hand area, over its margin.
  setMenuBarOrigin(QPoint(MainViewController::kSidebarWidth + kMenuBarInset, kMenuBarInset / 2));
  // Qt hands the view each event sent to this window before the window handles it.
  installEventFilter(viewController_);
}
