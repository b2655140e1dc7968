#include "App/AppScenes.h"

#include "App/AppDelegate.h"
#include "App/ListHolders.h"
#include "App/ShellDialogs.h"
#include "Kit/Nib.h"
#include "ViewController/Main/MainVC/MainWindowController.h"

void registerAppScenes(vc::kit::Storyboard& storyboard, ShellDialogs& dialogs, AppDelegate& delegate) {
  (void)dialogs;
  // The main window: the sidebar with the disks and the right-hand screens.
  storyboard.add(QStringLiteral("Main"), QStringLiteral("MainWC"), [&delegate]() -> std::unique_ptr<QObject> {
    return std::make_unique<MainWindowController>(delegate);
  });
}
