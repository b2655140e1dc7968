// The application shell: the main window as the start-up leaves it on
// macsim's demo machine (made for this run beside the gallery's settings),
// with the real device model's first read, in English and in French.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "App/AppDelegate.h"
#include "App/AppScenes.h"
#include "App/Defaults.h"
#include "App/InterfaceLanguage.h"
#include "App/RecordingStatusBar.h"
#include "App/ShellDialogs.h"
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ProcessRunner.h"
#include "Platform/UserDefaults.h"

namespace {

// The demo machine of this run; empty when it could not be made.
QString demoMachine() {
  static QTemporaryDir dir;
  static bool made = false;
  if (!made && dir.isValid()) {
    made = true;
    vc::ProcessSpec spec;
    spec.program = (QCoreApplication::applicationDirPath() + QStringLiteral("/macsim")).toStdString();
    spec.args = {"init", "--demo", "--root", (dir.path() + QStringLiteral("/mac")).toStdString()};
    if (!vc::ProcessRunner::shared().run(spec).ok()) return {};
    qputenv("MACSIM_ROOT", QFile::encodeName(dir.path() + QStringLiteral("/mac")));
    ::mkdir((dir.path() + QStringLiteral("/run")).toLocal8Bit().constData(), 0700);
  }
  return made ? dir.path() : QString();
}

// The started application's main window, grabbed once the first list is shown.
QImage startedMainWindow(int languageIndex) {
  const QString folder = demoMachine();
  if (folder.isEmpty()) return {};
  vc::UserDefaults store(nullptr);
  Defaults defaults(store);
  vc::NotificationCenter center;
  vc::DistributedNotificationCenter distributed((folder + QStringLiteral("/run")).toStdString());
  vc::kit::Storyboard storyboard;
  ShellDialogs dialogs;
  AppEnvironment env;
  env.arguments = {"volcraft", "--fromloader"};
  env.instanceFolder = (folder + QStringLiteral("/run")).toStdString();
  env.defaults = &defaults;
  env.center = &center;
  env.distributed = &distributed;
  env.statusBar = std::make_shared<RecordingStatusBar>();
  env.storyboard = &storyboard;
  env.dialogs = &dialogs;
  env.forceQuit = [] {};
  bool listed = false;
  vc::ObserverToken token = center.addObserver("fetchAllDisk", [&](const vc::Notification&) { listed = true; });

  AppDelegate app(env);
  registerAppScenes(storyboard, dialogs, app);
  app.applicationDidFinishLaunching();
  QElapsedTimer clock;
  clock.start();
  while (!listed && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (languageIndex >= 0) InterfaceLanguage::select(languageIndex, defaults, center);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QWidget* main = app.mainWindowController();
  return listed && main ? main->grab().toImage() : QImage();
}

GalleryRegistration shell([](GalleryRegistry& r) {
  r.addImage(QStringLiteral("shell/MainWindow/started"), [] { return startedMainWindow(-1); });
  r.addImage(QStringLiteral("shell/MainWindow/french"), [] { return startedMainWindow(3); });
});

}  // namespace
