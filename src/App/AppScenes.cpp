#include "App/AppScenes.h"

#include "App/AppDelegate.h"
#include "App/InterimMainWindow.h"
#include "App/ListHolders.h"
#include "App/ShellDialogs.h"
#include "Kit/Nib.h"

void registerAppScenes(vc::kit::Storyboard& storyboard, ShellDialogs& dialogs, AppDelegate& delegate) {
  (void)dialogs;
  // The main window: the interim one until the sidebar's window is built in.
  storyboard.add(QStringLiteral("Main"), QStringLiteral("MainWC"), [&delegate]() -> std::unique_ptr<QObject> {
    std::shared_ptr<DiskListHolder> holder = delegate.environment().diskList;
    return std::make_unique<InterimMainWindow>([holder] { return holder->latestDiskList(); },
                                               *delegate.environment().center, *delegate.environment().defaults);
  });
}
