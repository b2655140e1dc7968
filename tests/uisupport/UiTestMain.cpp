// main of the interface tests: the QApplication on the offscreen platform,
// at a fixed 1x scale, in Inter, with settings, logs and data in a folder of
// this run's own, so no test reads or writes the user's; a test that runs a
// tool on the main thread fails (MainThreadCalls).
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "Kit/ApplicationLook.h"
#include "Kit/QtMainQueue.h"
#include "Platform/Dispatch.h"
#include "Platform/UserDefaults.h"
#include "uisupport/MainThreadCalls.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
  }
  qputenv("VOLCRAFT_HOME", QFile::encodeName(home.path() + QStringLiteral("/home")));
  // The process's settings file is chosen on first use: choose it now, in
  // this run's folder, before a test points the XDG folders at a machine of
  // its own that is gone after that test.
  vc::UserDefaults::standard();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The web engine's sandbox refuses to run as root, as the test runner may.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  vc::kit::ApplicationLook::prepare();
  QApplication app(argc, argv);
  vc::kit::ApplicationLook::apply();
  vc::kit::QtMainQueue::install();
  ::testing::InitGoogleTest(&argc, argv);
  vc::uitest::MainThreadCalls::install();
  const int result = RUN_ALL_TESTS();
  // Work a test's screens left on the process's pool (a tool run whose
  // answer nobody waits for) still uses the process's static objects: it
  // ends before they are torn down.
  if (!vc::Dispatch::global().waitUntilIdle(std::chrono::seconds(120)))
    std::fprintf(stderr, "work on the process's pool did not end\n");
  return result;
}
