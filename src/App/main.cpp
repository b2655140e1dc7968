// volcraft: the application. Started without "--fromloader" it runs the
// loader beside it and ends; the loader starts it again with that word, or
// brings an instance that already runs to the front. See AppDelegate.
#include <QApplication>

#include <cstdio>

#include "App/AppDelegate.h"
#include "App/AppScenes.h"
#include "App/ShellDialogs.h"
#include "FuncLayer/LibDevMan/TwkNfsServerService.h"
#include "LogicalLayer/NTFSModule/NtfsToNfsModule.h"
#include "Kit/ApplicationLook.h"
#include "Kit/Nib.h"
#include "Kit/QtMainQueue.h"
#include "Platform/LaunchReadiness.h"

int main(int argc, char** argv) {
  vc::LaunchReadiness::adopt();
  // Without a display Qt would abort; say what is missing instead.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "volcraft: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
    return 1;
  }
  vc::kit::ApplicationLook::prepare();
  QApplication app(argc, argv);
  vc::kit::ApplicationLook::apply();
  vc::kit::QtMainQueue::install();
  // Closing the last window leaves the application running (status item).
  QApplication::setQuitOnLastWindowClosed(false);

  // The NTFS write service, with its NFS app beside this program; the
  // delegate starts it once the application is up and stops it on quit.
  TwkNfsService::Install(std::make_shared<TwkNfsServerService>());
  AppEnvironment environment;
  environment.handDeviceModuleToNtfs = [](std::shared_ptr<DeviceModule> device) {
    NtfsNfsModule::sharedInstance().setDeviceModule(std::move(device));
  };
  AppDelegate delegate(std::move(environment));
  registerAppScenes(vc::kit::Storyboard::main(), ShellDialogs::shared(), delegate);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
  QMetaObject::invokeMethod(
      &delegate,
      [&delegate] {
        delegate.applicationDidFinishLaunching();
        // The window is shown now; the loader that started us may return.
        QMetaObject::invokeMethod(&delegate, [] { vc::LaunchReadiness::announce(); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return app.exec();
}
