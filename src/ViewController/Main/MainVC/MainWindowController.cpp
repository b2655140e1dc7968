#include "ViewController/Main/MainVC/MainWindowController.h"

#include "App/AppConstants.h"
#include "Extension/WindowExtension.h"
#include "ViewController/Main/MainVC/MainViewController.h"

MainWindowController::MainWindowController(AppDelegate& app, QWidget* parent)
    : MainWindow(parent), viewController_(new MainViewController(app)) {
  setObjectName(QStringLiteral("MainWindowController"));
  setWindowTitle(QStringLiteral("Tarnwick Volcraft"));
  setContentView(viewController_);
  resize(int(AppConstants::mainViewControllerWidth), int(AppConstants::mainViewControllerHeight));
  hideAllButton(this, true);
  canMovable(this, true);
  installEventFilter(viewController_);
}
